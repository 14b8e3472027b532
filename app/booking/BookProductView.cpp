/*
 * Backs the product table. loadProducts starts a loader, the booking screen appends each reported
 * page with setProducts, and the table callbacks read products_ to build, size and handle rows.
 * Row indexes are checked against products_ before use.
 */
#include "app/booking/BookProductView.h"

#include "app/booking/BookProductCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AnalyticsClient.h"

void BookProductView::loadProducts(const Value& parameters)
{
    // Replacing the loader drops only this reference; the old request's callbacks still hold their
    // loader, so it still reports.
    bookProductModel_ = std::make_shared<BookProductModel>();
    bookProductModel_->loadProducts(parameters);
}

void BookProductView::setProducts(const Value& products)
{
    for (const Value& item : products.asArray()) {
        // Items that are not BookProductModel objects are skipped, so every row has a real
        // product.
        if (auto product = item.asObjectOf<BookProductModel>())
            products_.push_back(std::move(product));
    }
}

long BookProductView::tableViewNumberOfRowsInSection(UITableView*, long)
{
    // The section is ignored, so the table has a single list of rows.
    return long(products_.size());
}

double BookProductView::tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath)
{
    return BookProductCell::rowHeight;
}

std::shared_ptr<UITableViewCell> BookProductView::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                 NSIndexPath indexPath)
{
    // A reused cell of another type fails the cast and is replaced by a new BookProductCell.
    auto cell = std::dynamic_pointer_cast<BookProductCell>(
        tableView->dequeueReusableCellWithIdentifier(BookProductCell::reuseIdentifier));
    if (!cell)
        cell = std::make_shared<BookProductCell>();
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    // A row outside the list gets a cell that is left unfilled.
    if (inList(indexPath.row))
        cell->initProduct(products_[size_t(indexPath.row)]);
    return cell;
}

void BookProductView::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    // When the table gives no BookProductCell for the row, the tap is ignored.
    if (!std::dynamic_pointer_cast<BookProductCell>(tableView->cellForRowAtIndexPath(indexPath)))
        return;
    if (!inList(indexPath.row))
        return;
    // The product stays alive through the notification, whose observer may change the list.
    const std::shared_ptr<BookProductModel> product = products_[size_t(indexPath.row)];
    // The url goes out before the analytics event. Observers therefore act first, and the event
    // uses the copy held above.
    NotificationCenter::defaultCenter().postObject(clickNotification, Value(product->url()));
    AnalyticsClient::shared().trackEvent("Corvel_List_Product_Click",
                                         {{"productID", product->productId()}, {"productName", product->title()}});
}
