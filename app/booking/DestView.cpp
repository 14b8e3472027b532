/*
 * Builds the booking destination picker. initWithFrame subscribes to the model's success and
 * failure notifications before it starts the load. On success both lists are added, and each uses
 * this view as its data source and delegate; the view tells them apart by comparing the table with
 * the left list. Tapping an area stores its row in areaIndex_, remembers the tapped button as the
 * selected one and reloads the right list. The right list then lays out chosenAreaDests two tiles
 * per row, and tapping a tile posts chooseDestNotification.
 */
#include "app/booking/DestView.h"

#include "app/booking/AreaCell.h"
#include "app/booking/BookColors.h"
#include "app/booking/BookValueReading.h"
#include "core/base/CommonFunction.h"
#include "app/booking/DestCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/UIScreen.h"

#include <string>

namespace {

// Taken off the screen height so that both lists fit between the bars.
constexpr double kBarsHeight = 114;  // navigation bar, status bar and tab bar

std::string areaName(const Value& area)
{
    return area["name"].asString();
}

} // namespace

std::shared_ptr<DestView> DestView::initWithFrame(CGRect frame)
{
    auto view = std::make_shared<DestView>(frame);
    // observe calls sharedAs, so the view must already be held by a shared_ptr; the constructor
    // cannot do this. Observing before getConds means a reply that is posted while the load runs
    // still reaches the view.
    view->observe();
    view->bookModel_ = std::make_shared<BookModel>();
    view->bookModel_->getConds();
    view->areaIndex_ = 0;
    return view;
}

DestView::DestView(CGRect frame) : UIView(frame) {}

DestView::~DestView()
{
    // Drops both observers that observe registered, which are keyed by this view's address.
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void DestView::observe()
{
    auto self = sharedAs<DestView>();
    // The blocks hold the view weakly so that the centre does not keep it alive; after the view is
    // destroyed the lock fails and the notification is ignored.
    std::weak_ptr<DestView> weak = self;
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(std::static_pointer_cast<const void>(self), BookModel::successNotification,
                       [weak](const Notification& notification) {
                           if (auto view = weak.lock())
                               view->getProductCondsCb(notification);
                       });
    center.addObserver(std::static_pointer_cast<const void>(self), BookModel::failureNotification,
                       [weak](const Notification& notification) {
                           if (auto view = weak.lock())
                               view->getProductCondsFailureCb(notification);
                       });
}

void DestView::getConds()
{
    if (bookModel_)
        bookModel_->getConds();
}

double DestView::destRowHeight()
{
    const double width = UIScreen::mainScreen().bounds().width();
    // Half of the width left after the area list and 24 points, scaled by 87/128, plus 10. For a
    // width of 375: (375 - 80 - 24) * 0.5 = 135.5, then 135.5 / 128 * 87 ≈ 92.1, giving about
    // 102.1.
    return ((width - areaListWidth - 24) * 0.5) / 128 * 87 + 10;
}

std::shared_ptr<UITableView> DestView::getLeftTbView()
{
    // Only the view hierarchy holds the list, through addSubview. A list that the caller drops
    // before it is added is made again on the next call.
    if (auto existing = leftTbView_.lock())
        return existing;
    const CGRect screen = UIScreen::mainScreen().bounds();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, areaListWidth, screen.height() - kBarsHeight));
    table->setBackgroundColor(UIColor::whiteColor());
    table->setSeparatorInset(UIEdgeInsets{});
    table->setLayoutMargins(UIEdgeInsets{});
    table->setTableFooterView(std::make_shared<UIView>());
    table->setRowHeight(areaRowHeight);
    // Both lists share this view as their data source and delegate, so every callback must check
    // which table is asking.
    auto self = sharedAs<DestView>();
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    leftTbView_ = table;
    return table;
}

std::shared_ptr<UITableView> DestView::getRightTbView()
{
    if (auto existing = rightTbView_.lock())
        return existing;
    const CGRect screen = UIScreen::mainScreen().bounds();
    auto table = std::make_shared<UITableView>(
        CGRectMake(areaListWidth, 0, screen.width() - areaListWidth, screen.height() - kBarsHeight));
    table->setBackgroundColor(BookColors::panelGrey());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setTableFooterView(std::make_shared<UIView>());
    table->setRowHeight(destRowHeight());
    auto self = sharedAs<DestView>();
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    rightTbView_ = table;
    return table;
}

void DestView::getProductCondsCb(const Notification&)
{
    // The first success creates the lists; later successes get the same lists back from the
    // getters.
    addSubview(getLeftTbView());
    addSubview(getRightTbView());
}

void DestView::getProductCondsFailureCb(const Notification& notification)
{
    // Shows the notification's object, read as text, for one second.
    CommonFunction::createAutoDimissTipsPanel(notification.objectValue.asString(), 1.0, true);
}

long DestView::tableViewNumberOfRowsInSection(UITableView* tableView, long)
{
    // If the left list no longer exists, lock() gives null and every table is treated as the right
    // list.
    if (tableView == leftTbView_.lock().get())
        return long(bookModel_ ? bookModel_->areas().count() : 0);
    // Two tiles per row, rounded up: 5 destinations give (5 + 1) / 2 = 3 rows, and the last row
    // has one tile.
    return long((chosenAreaDests().count() + 1) / 2);
}

double DestView::tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath)
{
    return tableView == leftTbView_.lock().get() ? areaRowHeight : destRowHeight();
}

std::shared_ptr<UITableViewCell> DestView::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                          NSIndexPath indexPath)
{
    if (tableView == leftTbView_.lock().get())
        return getAreaCell(tableView, indexPath);
    return getDestCell(tableView, indexPath);
}

const Value& DestView::chosenAreaDests() const
{
    // A reference, not a copy: every row of the list reads it, and an area may hold a great many.
    static const Value none = Value::Array{};
    // With no model or a negative index, the shared empty array is returned, so the right list
    // shows no rows.
    if (!bookModel_ || areaIndex_ < 0)
        return none;
    const Value& area = bookModel_->areas().at(size_t(areaIndex_));
    const Value& dests = area["dests"];
    // A "dests" value that is not an array also counts as empty.
    return dests.isArray() ? dests : none;
}

std::shared_ptr<UITableViewCell> DestView::getAreaCell(UITableView* tableView, NSIndexPath indexPath)
{
    // A dequeued cell of another class fails the cast, and a new AreaCell is made in its place.
    auto cell = std::dynamic_pointer_cast<AreaCell>(tableView->dequeueReusableCellWithIdentifier(AreaCell::reuseIdentifier));
    if (!cell)
        cell = std::make_shared<AreaCell>();
    const long row = indexPath.row;
    // A row outside the areas gets the cell back with no button set up and no callback.
    if (!bookModel_ || row < 0 || size_t(row) >= bookModel_->areas().count())
        return cell;
    cell->initButton(bookModel_->areas().at(size_t(row)), row);
    // Each time row 0 is set up, its button replaces the remembered selection, since areaIndex_
    // starts at 0.
    if (row == 0)
        lastChoosedButton_ = cell->getButtonAreaName();
    std::weak_ptr<DestView> weak = sharedAs<DestView>();
    // The row is captured by value, so the callback reports the row this cell was set up for.
    cell->setClickCallback([weak, row](UIButton* button) {
        if (auto view = weak.lock())
            view->areaTapped(row, button);
    });
    return cell;
}

void DestView::areaTapped(long row, UIButton* button)
{
    // The previous button is deselected unless the same button was tapped again. The new button's
    // own selected state is not changed here.
    if (lastChoosedButton_ && lastChoosedButton_.get() != button)
        lastChoosedButton_->setSelected(false);
    lastChoosedButton_ = button ? button->sharedAs<UIButton>() : nullptr;
    const Value& area = bookModel_ ? bookModel_->areas().at(size_t(row)) : Value();
    AnalyticsClient::shared().trackEvent("Corvel_Destination_Region_Click", {{"RegionID", areaName(area)}});
    // areaIndex_ is updated before the reload so that the right list's row count and cells read
    // the newly chosen area.
    areaIndex_ = row;
    if (auto right = rightTbView_.lock())
        right->reloadData();
}

std::shared_ptr<UITableViewCell> DestView::getDestCell(UITableView* tableView, NSIndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<DestCell>(tableView->dequeueReusableCellWithIdentifier(DestCell::reuseIdentifier));
    if (!cell)
        cell = std::make_shared<DestCell>();
    cell->setBackgroundColor(UIColor::clearColor());

    // A tile's values are copied into the click callback, so a tap reports what the cell showed
    // even if the area changes later.
    struct Tile {
        DestCell::Text name;
        DestCell::Text image;
        int64_t id = 0;
    };
    const Value& dests = chosenAreaDests();
    auto tileAt = [&dests](long index) {
        Tile tile;
        // An index past the end gives an empty tile with no texts and id 0. For example, with 5
        // destinations, row 2 has index 4 on the left and an empty tile at index 5 on the right.
        if (index < 0 || size_t(index) >= dests.count())
            return tile;
        const Value& dest = dests.at(size_t(index));
        tile.name = BookValueReading::optionalText(dest["name"]);
        tile.image = BookValueReading::optionalText(dest["img"]);
        tile.id = BookValueReading::integerValue(dest["id"]);
        return tile;
    };
    // Row r shows destinations 2r and 2r + 1.
    const Tile left = tileAt(2 * indexPath.row);
    const Tile right = tileAt(2 * indexPath.row + 1);
    cell->initDestNameImg(left.name, left.image, right.name, right.image);

    std::weak_ptr<DestView> weak = sharedAs<DestView>();
    cell->setClickCallback([weak, left, right](int flag) {
        auto view = weak.lock();
        if (!view)
            return;
        // Flag 0 selects the left tile; any other flag selects the right one.
        const Tile& tile = flag == 0 ? left : right;
        // A tile with no name reports the empty text.
        view->destTapped(tile.name.value_or(""), tile.id);
    });
    return cell;
}

void DestView::destTapped(const std::string& name, int64_t id)
{
    // The id is sent as decimal text, both to analytics and in the notification.
    const std::string idText = std::to_string(id);
    AnalyticsClient::shared().trackEvent("Corvel_Destination_Click",
                                         {{"DestinationID", idText}, {"DestinationName", name}});
    NotificationCenter::defaultCenter().postObject(
        chooseDestNotification, Value::dictionary({{"dest_id", idText}, {"dest_name", name}}));
}
