#pragma once

// The booking product list's data source and delegate; never shown itself. It keeps the products
// listed so far and the loader of the last request, and reports a tapped product by the
// notification "clickBookProductCb" with the product's url (then an analytics event).
//
// Ownership: the booking screen owns it (the table refers to it weakly); it owns its products and
// the last loader. Main thread only.

#include "app/booking/BookProductModel.h"
#include "platform/ui/UITableView.h"

#include <memory>
#include <vector>

class BookProductView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* clickNotification = "clickBookProductCb";
    using Products = std::vector<std::shared_ptr<BookProductModel>>;

    BookProductView() = default;

    // Sends the search with a new loader of its own, which it keeps in bookProductModel. Earlier
    // loaders go on and report too.
    void loadProducts(const Value& parameters);
    // Appends the products of a page (a list of BookProductModel objects); none or empty is ignored.
    void setProducts(const Value& products);
    void clearProducts() { products_.clear(); }

    const Products& products() const { return products_; }
    std::shared_ptr<BookProductModel> bookProductModel() const { return bookProductModel_; }
    // A slot that nothing fills.
    std::weak_ptr<UITableView> tableView() const { return tableView_; }

    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    double tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    bool inList(long row) const { return row >= 0 && size_t(row) < products_.size(); }

    Products products_;
    std::shared_ptr<BookProductModel> bookProductModel_;
    std::weak_ptr<UITableView> tableView_;
};
