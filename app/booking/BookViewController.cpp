/*
 * Drives the booking screen from the destination picker to a paged, filtered product list. The
 * first destination chosen builds the filter bar and the list once. After that, every change of
 * destination, departure city or type restarts paging from page 1 through the pull-to-refresh
 * header. Requests go out through BookProductView, keyed by productParameters. Results, the end of
 * the list and failures come back as notifications registered in observe, and each of them stops
 * the header and footer. The picker and the two panels share one area under the bars with the
 * list, and the chosen city and type are kept only as the last chosen buttons, which are read
 * again for each request.
 */
#include "app/booking/BookViewController.h"

#include "app/booking/BookColors.h"
#include "app/booking/BookModel.h"
#include "app/booking/BookProductCell.h"
#include "app/booking/BookProductModel.h"
#include "app/booking/BookValueReading.h"
#include "core/base/CommonFunction.h"
#include "app/shell/PageOpener.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/PullRefreshHeader.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>

namespace {

// Subtracted from the screen height to give the area that the picker, the panels and the list
// share; a 667-point screen leaves 553 points.
constexpr double kBarsHeight = 114;  // status bar, navigation bar and tab bar
constexpr double kItemHeight = 44;
constexpr double kPanelTitleTop = 18;
constexpr double kPanelScrollTop = 53;
constexpr double kChoiceHeight = 32;
// A button height of 32 plus a 20-point gap between rows of panel buttons.
constexpr double kChoiceRowPitch = 52;
// Title of the choice that sets no filter: productParameters leaves the type out for it, and
// takeChoice shows the bar item's own name instead.
const char* const kAll = "全部";
const char* const kDestTitle = "目的地";
const char* const kDepartCityTitle = "出发地";
const char* const kMarkTitle = "类型";
const char* const kNoMoreProducts = "没有更多产品了~";

CGRect screenBounds()
{
    return UIScreen::mainScreen().bounds();
}

CGRect coverFrame()
{
    return CGRectMake(0, 0, screenBounds().width(), screenBounds().height() - kBarsHeight);
}

// Empty when that bar label has not been made yet.
std::string textOrEmpty(const std::shared_ptr<UILabel>& label)
{
    return label ? label->text() : std::string();
}

// A handler that reaches the screen only while it lives.
NotificationCenter::Handler forward(std::weak_ptr<BookViewController> weak,
                                    void (BookViewController::*method)(const Notification&))
{
    // Holds only a weak pointer, so a notification that arrives after the screen is gone does
    // nothing.
    return [weak, method](const Notification& notification) {
        if (auto screen = weak.lock())
            (screen.get()->*method)(notification);
    };
}

} // namespace

// Creation and lifetime

BookViewController::BookViewController()
{
    setViewTitle(kDestTitle);
    setIsHideNavigationLeftButton(true);
}

BookViewController::~BookViewController()
{
    // Every observer was added with the screen's own address as owner (observe casts the shared
    // pointer to const void), so the raw this matches all of them.
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void BookViewController::viewDidLoad()
{
    AppBaseViewController::viewDidLoad();
    observe();
    // The picker covers the whole area under the bars until a destination is chosen and
    // chooseDestCb hides it.
    destView_ = DestView::initWithFrame(coverFrame());
    view()->addSubview(destView_);
}

void BookViewController::observe()
{
    // Every handler below gets the same owner, so the destructor's single removeObserver call
    // drops all six.
    auto self = sharedAs<BookViewController>();
    std::weak_ptr<BookViewController> weak = self;
    auto owner = std::static_pointer_cast<const void>(self);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(owner, DestView::chooseDestNotification, forward(weak, &BookViewController::chooseDestCb));
    center.addObserver(owner, BookProductView::clickNotification, forward(weak, &BookViewController::clickProductCb));
    center.addObserver(owner, BookProductModel::productsNotification,
                       forward(weak, &BookViewController::getBookProductsCb));
    // getProductCondsFailureCb takes no notification, so it cannot go through forward and needs
    // its own weak lambda.
    center.addObserver(owner, BookModel::failureNotification, [weak](const Notification&) {
        if (auto screen = weak.lock())
            screen->getProductCondsFailureCb();
    });
    center.addObserver(owner, BookProductModel::failureNotification,
                       forward(weak, &BookViewController::getBookProductsFailureCb));
    center.addObserver(owner, BookProductModel::endNotification,
                       forward(weak, &BookViewController::getBookProductsEndCb));
}

// Stages and the list

void BookViewController::chooseDestCb(const Notification& notification)
{
    // Each choice hides the picker, but the bar and the list are built only on the first choice. A
    // missing id or name keeps the previous value, while analytics then sends an empty text.
    const Value& chosen = notification.objectValue;
    if (destView_)
        destView_->setHidden(true);
    if (!isCondInited_)
        initCustomCond();
    if (!tableView_)
        initTableView();
    const Value& id = chosen["dest_id"];
    const Value& name = chosen["dest_name"];
    if (id)
        choosedDestId_ = BookValueReading::optionalText(id).value_or("");
    if (name) {
        choosedDestName_ = BookValueReading::optionalText(name).value_or("");
        setCondLabelText(destCondLabel_, choosedDestName_);
    }
    AnalyticsClient::shared().trackEvent(
        "Corvel_List_DestinationName_Click",
        {{"DestinationID", BookValueReading::optionalText(id).value_or("")},
         {"DestinationName", BookValueReading::optionalText(name).value_or("")}});
    // Goes through the header so the list shows the refresh; the header's action is loadData,
    // which restarts paging at page 1.
    startRefreshing();
}

void BookViewController::initTableView()
{
    // Builds the list once; later calls, such as those from applyProducts, return here.
    if (tableView_)
        return;
    // One product view serves as both data source and delegate; it replaces any product view that
    // getProducts made before the list existed.
    bookProductView_ = std::make_shared<BookProductView>();
    auto table = std::make_shared<UITableView>(coverFrame());
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(bookProductView_));
    table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(bookProductView_));
    table->setTableFooterView(std::make_shared<UIView>());
    table->registerClass([](const std::string&) { return std::make_shared<BookProductCell>(); },
                         BookProductCell::reuseIdentifier);

    std::weak_ptr<BookViewController> weak = sharedAs<BookViewController>();
    // Pulling down restarts at page 1, and reaching the footer asks for the next page; both
    // actions hold the screen weakly.
    auto header = PullRefreshHeader::create([weak] {
        if (auto screen = weak.lock())
            screen->loadData();
    });
    header->lastUpdatedLabel().setHidden(true);
    table->setRefreshHeaderSlot(header);
    auto footer = LoadMoreFooter::create([weak] {
        if (auto screen = weak.lock())
            screen->loadMoreData();
    });
    // Text shown once a last page or a failure puts the footer into its no-more-data state.
    footer->setStateTitle(kNoMoreProducts, RefreshState::NoMoreData);
    table->setLoadMoreFooterSlot(footer);

    tableView_ = table;
    view()->addSubview(table);
}

void BookViewController::startRefreshing()
{
    if (!tableView_)
        return;
    // Without a pull header nothing is asked for, since the request is started only through the
    // header here.
    auto header = std::dynamic_pointer_cast<PullRefreshHeader>(tableView_->refreshHeaderSlot());
    if (!header)
        return;
    // A header that is still refreshing would ignore the start, and the new choice would never be
    // asked for while the bar already shows it: ask for page 1 directly then.
    if (header->isRefreshing()) {
        // Calls loadData directly because the header is already refreshing and would ignore a
        // second start.
        loadData();
        return;
    }
    header->startRefreshing();
}

void BookViewController::stopRefreshing()
{
    if (!tableView_)
        return;
    // Both are stopped, since a result does not tell whether a pull or a load-more asked for it.
    if (auto header = std::dynamic_pointer_cast<PullRefreshHeader>(tableView_->refreshHeaderSlot()))
        header->stopRefreshing();
    if (auto footer = std::dynamic_pointer_cast<LoadMoreFooter>(tableView_->loadMoreFooterSlot()))
        footer->stopRefreshing();
}

void BookViewController::loadData()
{
    // Each new choice or pull restarts paging here; old rows are cleared only in getProducts, and
    // only when the request is actually sent.
    page_ = 1;
    getProducts();
}

void BookViewController::loadMoreData()
{
    // page_ is raised before the request, so the analytics event reports the page being asked for.
    page_ += 1;
    getProducts();
    AnalyticsClient::shared().trackEvent("Corvel_List_Move_Up", {{"DestinationID", choosedDestId_},
                                                                 {"DestinationName", choosedDestName_},
                                                                 {"DepartCityName", textOrEmpty(departCityCondLabel_)},
                                                                 {"mark", textOrEmpty(markCondLabel_)},
                                                                 {"page", std::to_string(page_)}});
}

Value BookViewController::productParameters() const
{
    // Every value is sent as text. The city is sent only for a positive button tag, so the initial
    // choice (tag 0 from makePanel) means every city. The type is left out when it is empty or
    // kAll.
    Value parameters = Value::Dictionary{};
    parameters.set("page", std::to_string(page_));
    parameters.set("dest_id", choosedDestId_);
    if (lastChoosedDepartCityBtn_ && lastChoosedDepartCityBtn_->tag() > 0)
        parameters.set("depart_city", std::to_string(lastChoosedDepartCityBtn_->tag()));
    if (lastChoosedMarkBtn_) {
        const std::string mark = lastChoosedMarkBtn_->titleForState(UIControlStateNormal);
        if (!mark.empty() && mark != kAll)
            parameters.set("mark", mark);
    }
    return parameters;
}

std::string BookViewController::conditionKey(const Value& parameters)
{
    // Names and values, in a form whose parts cannot run into each other: with the values simply
    // joined, destination 1 on page 11 and destination 11 on page 1 would both read "111", and the
    // second request would be skipped as unchanged.
    return parameters.toJson();
}

void BookViewController::getProducts()
{
    // Made here if needed so that a request can go out before the list exists.
    if (!bookProductView_)
        bookProductView_ = std::make_shared<BookProductView>();
    if (tableView_)
        tableView_->setHidden(false);
    const Value parameters = productParameters();
    const std::string key = conditionKey(parameters);
    // Same destination, city, type and page as the last request sent, so nothing is sent and the
    // header or footer just stops. For example, pulling down on page 1 with nothing changed ends
    // at once.
    if (lastConds_ == key) {
        stopRefreshing();
        return;
    }
    // Stored before the answer arrives; only a failure clears it, which lets the same conditions
    // be asked for again.
    lastConds_ = key;
    // Page 1 starts a new list, so the old rows are cleared before loading.
    if (page_ == 1)
        bookProductView_->clearProducts();
    bookProductView_->loadProducts(parameters);
}

void BookViewController::applyProducts(const Notification& notification, bool lastPage)
{
    // Builds the list if a result arrives before it exists; otherwise this call returns at once.
    initTableView();
    stopRefreshing();
    // The end notification carries the last page, so the footer shows kNoMoreProducts and stops. A
    // normal page clears that state, so a later choice can page again.
    if (auto footer = std::dynamic_pointer_cast<LoadMoreFooter>(tableView_->loadMoreFooterSlot())) {
        if (lastPage)
            footer->stopWithNoMoreData();
        else
            footer->clearNoMoreData();
    }
    bookProductView_->setProducts(notification.objectValue);
    tableView_->reloadData();
}

void BookViewController::getBookProductsCb(const Notification& notification)
{
    applyProducts(notification, false);
}

void BookViewController::getBookProductsEndCb(const Notification& notification)
{
    applyProducts(notification, true);
}

void BookViewController::getBookProductsFailureCb(const Notification& notification)
{
    // Forgetting the last key lets the same conditions be sent again, by a pull, a load-more or
    // the error view's retry.
    lastConds_.reset();
    stopRefreshing();
    if (tableView_) {
        if (auto footer = std::dynamic_pointer_cast<LoadMoreFooter>(tableView_->loadMoreFooterSlot()))
            footer->stopWithNoMoreData();
    }
    // The failure's text is shown for one second, together with the error view.
    createAutoDimissTipsPanel(notification.objectValue.asString(), 1.0);
    showErrorView();
}

void BookViewController::getProductCondsFailureCb()
{
    showErrorView();
}

void BookViewController::errorViewClick()
{
    // The base class takes the error view away; then the step that failed is retried: products
    // once the bar exists, otherwise the picker's conditions.
    AppBaseViewController::errorViewClick();
    if (isCondInited_)
        getProducts();
    else if (destView_)
        destView_->getConds();
}

void BookViewController::clickProductCb(const Notification& notification)
{
    const Value& url = notification.objectValue;
    // Anything other than a non-empty text is ignored.
    if (!url.isString() || url.asString().empty())
        return;
    auto page = PageOpener::pageScreenForUrl(CommonFunction::formatUrl(url.asString(), "", Value::Dictionary{}));
    // The product page is shown without the tab bar.
    page->setHidesBottomBarWhenPushed(true);
    if (UINavigationController* navigation = navigationController())
        navigation->pushViewController(page, true);
}

// Filter bar

void BookViewController::initCustomCond()
{
    // Three equal items with 15-point margins and gaps. On a 375-point screen each item is 105
    // wide, placed at x 15, 135 and 255.
    const double width = (screenBounds().width() - 60) / 3;
    auto destItem = makeCondItem(15, kDestTitle, destCondLabel_, &BookViewController::showDestCond);
    auto departItem = makeCondItem(width + 30, kDepartCityTitle, departCityCondLabel_,
                                   &BookViewController::showDepartCityCond);
    auto markItem = makeCondItem(2 * width + 45, kMarkTitle, markCondLabel_, &BookViewController::showMarkCond);
    // The destination item takes the left button's place (hidden since the constructor), the city
    // item the title, and the type item the right button.
    navigationItem().setLeftBarButtonItem(UIBarButtonItem::withCustomView(destItem));
    navigationItem().setTitleView(departItem);
    navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(markItem));
    // Makes chooseDestCb build the bar only once, and makes errorViewClick retry products instead
    // of conditions.
    isCondInited_ = true;
}

std::shared_ptr<UIView> BookViewController::makeCondItem(double x, const std::string& text,
                                                         std::shared_ptr<UILabel>& label,
                                                         void (BookViewController::*tapped)())
{
    const double width = (screenBounds().width() - 60) / 3;
    auto item = std::make_shared<UIView>(CGRectMake(x, 0, width, kItemHeight));
    std::weak_ptr<BookViewController> weak = sharedAs<BookViewController>();
    // A tap runs the given member only while the screen lives.
    item->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak, tapped](UIGestureRecognizer*) {
        if (auto screen = weak.lock())
            (screen.get()->*tapped)();
    }));
    // The label is the screen's member passed by reference, so the bar keeps it as soon as it is
    // made. It must be the item's first subview, because layoutCondItem reads it by index.
    label = std::make_shared<UILabel>();
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(18));
    label->setLineBreakMode(NSLineBreakMode::ByTruncatingTail);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(text);
    item->addSubview(label);
    // The marker is the second subview; layoutCondItem places it after the label.
    item->addSubview(std::make_shared<UIImageView>(UIImage::imageNamed("changeLocation.png")));
    layoutCondItem(*item);
    return item;
}

// The label centred in its item and at most as wide; the marker 3 points right of the label, bottom
// edges aligned.
void BookViewController::layoutCondItem(UIView& item)
{
    // Only items built by makeCondItem have both subviews; any other view is left as it is.
    if (item.subviews().size() < 2)
        return;
    auto& label = static_cast<UILabel&>(*item.subviews()[0]);
    UIView& marker = *item.subviews()[1];
    const CGRect bounds = item.bounds();
    const CGSize fitted = label.sizeThatFits(bounds.size);
    // A long name is cut to the item's width and truncated at its tail by the label; a fitted
    // width of 140 in a 105-wide item becomes 105 at x 0.
    const double labelWidth = std::min(fitted.width, bounds.width());
    const CGRect labelFrame = CGRectMake((bounds.width() - labelWidth) / 2, (bounds.height() - fitted.height) / 2,
                                         labelWidth, fitted.height);
    label.setFrame(labelFrame);
    const CGSize markerSize = marker.frame().size;
    // The marker can reach past the item when the label fills it: with a 105-wide label it starts
    // at x 108.
    marker.setFrame(CGRectMake(labelFrame.maxX() + 3, labelFrame.maxY() - markerSize.height, markerSize.width,
                               markerSize.height));
}

void BookViewController::setCondLabelText(const std::shared_ptr<UILabel>& label, const std::string& text)
{
    if (!label)
        return;
    label->setText(text);
    // Laid out again because the centred label and the marker depend on the width of the new text.
    if (UIView* item = label->superview())
        layoutCondItem(*item);
}

void BookViewController::showDestCond()
{
    AnalyticsClient::shared().trackEvent("Corvel_List_Depart_Click");
    showCond(destCond);
}

void BookViewController::showDepartCityCond()
{
    AnalyticsClient::shared().trackEvent("Corvel_List_Destination_Click");
    showCond(departCityCond);
}

void BookViewController::showMarkCond()
{
    AnalyticsClient::shared().trackEvent("Corvel_List_Type_Click");
    showCond(markCond);
}

// Panels

void BookViewController::showCond(int flag)
{
    // Only takes the error view away; opening a panel retries nothing.
    AppBaseViewController::errorViewClick();
    // Each flag toggles its cover: a shown one closes back to the list, and a hidden one comes to
    // the front.
    if (flag == destCond) {
        if (!destView_)
            return;
        // The picker is made in viewDidLoad, so here it is only toggled, never built.
        if (destView_->isHidden())
            showCover(destView_.get());
        else
            hideCoverShowList(destView_.get());
        return;
    }
    if (flag == departCityCond) {
        // The city and type panels are built on first use, from the picker's model as it is at
        // that moment.
        if (!departCityView_ || departCityView_->isHidden()) {
            initDepartCityView();
            showCover(departCityView_.get());
        } else {
            hideCoverShowList(departCityView_.get());
        }
        return;
    }
    if (flag == markCond) {
        if (!markView_ || markView_->isHidden()) {
            initMarkView();
            showCover(markView_.get());
        } else {
            hideCoverShowList(markView_.get());
        }
    }
}

void BookViewController::showCover(UIView* cover)
{
    // The three covers are compared by address, so the cover to be shown is never hidden by this
    // loop.
    for (UIView* other : {static_cast<UIView*>(destView_.get()), departCityView_.get(), markView_.get()}) {
        if (other && other != cover)
            other->setHidden(true);
    }
    cover->setHidden(false);
    // Needed at least for the picker, which was added to the view before the list.
    view()->bringSubviewToFront(cover);
    if (tableView_)
        tableView_->setHidden(true);
}

void BookViewController::hideCoverShowList(UIView* cover)
{
    cover->setHidden(true);
    if (tableView_)
        tableView_->setHidden(false);
}

void BookViewController::initDepartCityView()
{
    if (departCityView_)
        return;
    // Without a picker or model the panel is built with no choices, and it stays that way because
    // it is never rebuilt.
    auto model = destView_ ? destView_->getBookModel() : nullptr;
    departCityView_ = makePanel(kDepartCityTitle, model ? model->cities() : Value(Value::Array{}), departCityType);
}

void BookViewController::initMarkView()
{
    if (markView_)
        return;
    auto model = destView_ ? destView_->getBookModel() : nullptr;
    markView_ = makePanel(kMarkTitle, model ? model->marks() : Value(Value::Array{}), markType);
}

std::shared_ptr<UIView> BookViewController::makePanel(const std::string& title, const Value& items, int chooseType)
{
    const CGRect frame = coverFrame();
    const double width = frame.width();
    auto panel = std::make_shared<UIView>(frame);
    panel->setBackgroundColor(UIColor::whiteColor());

    auto label = std::make_shared<UILabel>(CGRectMake(15, kPanelTitleTop, width - 30, 18));
    label->setText(title);
    label->setFont(UIFont::systemFontOfSize(18));
    label->setTextColor(BookColors::textGrey());

    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, kPanelScrollTop, width, frame.height() - kPanelScrollTop));
    scroll->setBackgroundColor(UIColor::whiteColor());

    // Three buttons per row with 15-point margins and gaps. On a 375-point screen item 4 lands in
    // column 1, row 1, at x 135 and y 52, so contentBottom becomes 84.
    const double buttonWidth = (width - 60) / 3;
    // An empty list leaves one button height here; the screen height wins in the max below anyway.
    double contentBottom = kChoiceHeight;
    std::weak_ptr<BookViewController> weak = sharedAs<BookViewController>();
    // One handler member for the whole panel, chosen by the panel's type.
    auto chosen = chooseType == departCityType ? &BookViewController::chooseDepartCityCb : &BookViewController::chooseMarkCb;
    const Value::Array& list = items.asArray();
    for (size_t i = 0; i < list.size(); ++i) {
        const double x = 15 + double(i % 3) * (buttonWidth + 15);
        const double y = double(i / 3) * kChoiceRowPitch;
        auto button = std::make_shared<UIButton>(CGRectMake(x, y, buttonWidth, kChoiceHeight));
        button->setBackgroundColor(BookColors::panelGrey());
        button->layer().setCornerRadius(3);
        button->titleLabel().setFont(UIFont::systemFontOfSize(15));
        button->setTitleColor(BookColors::textGrey(), UIControlStateNormal);
        button->setTitleColor(BookColors::accentBlue(), UIControlStateSelected);
        // The button passes itself to the handler, and the lambda holds the screen weakly.
        button->addTarget(
            this,
            [weak, chosen](UIControl* sender) {
                if (auto screen = weak.lock())
                    (screen.get()->*chosen)(static_cast<UIButton*>(sender));
            },
            UIControlEventTouchUpInside);
        scroll->addSubview(button);
        if (chooseType == departCityType) {
            const Value& city = list[i];
            // The city id becomes the tag that productParameters reads. A text id counts by its
            // leading digits, and a city whose id reads as 0 starts chosen.
            button->setTag(long(BookValueReading::integerValue(city["id"])));
            button->setTitle(city["name"].asString(), UIControlStateNormal);
            if (button->tag() == 0)
                setButtonChoosed(button.get(), departCityType);
        } else {
            // A type is known only by its title; the kAll button starts chosen.
            const std::string mark = BookValueReading::optionalText(list[i]).value_or("");
            button->setTitle(mark, UIControlStateNormal);
            if (mark == kAll)
                setButtonChoosed(button.get(), markType);
        }
        contentBottom = y + kChoiceHeight;
    }
    // At least as tall as the screen, so that the panel always scrolls.
    scroll->setContentSize(CGSizeMake(width, std::max(contentBottom, screenBounds().height())));

    panel->addSubview(label);
    panel->addSubview(scroll);
    // Added visible; showCond then calls showCover, which hides the other covers and the list.
    view()->addSubview(panel);
    return panel;
}

// Choosing

void BookViewController::setButtonChoosed(UIButton* button, int chooseType)
{
    if (!button)
        return;
    // Only the two panel types keep a last choice. The old one is unmarked first, so each panel
    // shows a single chosen button.
    if (chooseType == departCityType || chooseType == markType) {
        std::shared_ptr<UIButton>& chosen = chooseType == departCityType ? lastChoosedDepartCityBtn_ : lastChoosedMarkBtn_;
        setButtonUnchoosed(chosen.get());
        // Kept so that productParameters can later read the city's tag or the type's title.
        chosen = button->sharedAs<UIButton>();
    }
    button->setSelected(true);
    button->setBackgroundColor(UIColor::whiteColor());
    button->layer().setBorderWidth(1);
    button->layer().setBorderColor(BookColors::accentBlue());
}

void BookViewController::setButtonUnchoosed(UIButton* button)
{
    if (!button)
        return;
    button->setSelected(false);
    button->setBackgroundColor(BookColors::panelGrey());
    button->layer().setBorderWidth(0);
    button->layer().setBorderColor(BookColors::panelGrey());
}

std::string BookViewController::takeChoice(UIButton* button, int chooseType, UIView* panel,
                                           const std::shared_ptr<UILabel>& label, const std::string& allText)
{
    setButtonChoosed(button, chooseType);
    if (panel)
        panel->setHidden(true);
    // The raw title is returned, so analytics gets kAll rather than the name shown in the bar.
    const std::string title = button->titleForState(UIControlStateNormal);
    setCondLabelText(label, title == kAll ? allText : title);
    return title;
}

void BookViewController::chooseDepartCityCb(UIButton* button)
{
    if (!button)
        return;
    const std::string title = takeChoice(button, departCityType, departCityView_.get(), departCityCondLabel_, kDepartCityTitle);
    AnalyticsClient::shared().trackEvent("Corvel_List_Depart_City_Click",
                                         {{"DepartCityID", std::to_string(button->tag())}, {"DepartCityName", title}});
    // Any choice, even the same one again, restarts at page 1; when the key is unchanged,
    // getProducts just stops the refresh.
    startRefreshing();
}

void BookViewController::chooseMarkCb(UIButton* button)
{
    if (!button)
        return;
    const std::string title = takeChoice(button, markType, markView_.get(), markCondLabel_, kMarkTitle);
    AnalyticsClient::shared().trackEvent("Corvel_List_TypeName_Click", {{"TypeID", title}});
    startRefreshing();
}
