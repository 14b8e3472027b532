/*
 * Runs the home tab: a three-section table of banners, pairs of recommended products and articles,
 * fed by a HomePageModel whose results arrive as notifications. viewDidLoad builds the table and
 * either shows cached content at once or a loading panel. It then registers observers for model
 * results, chat messages and app activation, each capturing the controller weakly. Pull to refresh
 * calls reloadData, the footer calls loadMoreData, and the success, failure and end notifications
 * stop both indicators and update the view. The concierge button checks the stored messaging
 * credentials, looks up the skill group, logs in and pushes one chat screen.
 */
#include "app/home/HomePageViewController.h"

#include "app/startup/AppDelegate.h"
#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/store/UserInfoModel.h"
#include "chat/screen/ChatViewController.h"
#include "web/WebViewController.h"
#include "app/home/HomePageHeaderCell.h"
#include "app/home/HomePageProductHeaderView.h"
#include "app/home/HomePageProductMainCell.h"
#include "app/home/HomePageProductNormalCell.h"
#include "app/home/HomePageRecommendCell.h"
#include "app/home/HomePageRecommendHeaderView.h"
#include "app/home/HomePageStyle.h"
#include "app/shell/PageOpener.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/im/ImClient.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"

namespace {

// The data source and delegate methods switch on these section numbers.
enum HomeSection : long { BannerSection = 0, RecommendSection = 1, ArticleSection = 2 };

// The table ends this far above the screen bottom.
constexpr double kTabBarHeight = 50;
constexpr double kHeaderMadeHeight = 40;
constexpr double kMaxInsetLift = 50;

const char* const kNewImMessageNotification = "newImMessage";
const char* const kReadImMessageNotification = "readImMessage";
const char* const kImAccountKey = "imAccount";
const char* const kImPasswordKey = "imPassword";
const char* const kContactingText = "正在联系管家, 请稍后";
const char* const kContactFailedText = "联系管家失败, 请重试";
const char* const kLoginPagePath = "/User/index.html";

} // namespace

// Creation and lifetime

HomePageViewController::HomePageViewController()
{
    setViewTitle("柯维尔");
    setIsHideNavigationLeftButton(true);
    setNavigationBackgroundImage("navigation_bg_transparent.png");
    // Starts from cached data; viewDidLoad checks it to choose between showing the table and
    // showing the loading panel.
    homePageModel_ = HomePageModel::initWithLoadCacheData();
    skillGroupModel_ = std::make_shared<SkillGroupModel>();
}

HomePageViewController::~HomePageViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::weak_ptr<HomePageViewController> HomePageViewController::weakSelf()
{
    return sharedAs<HomePageViewController>();
}

// View life cycle

void HomePageViewController::viewDidLoad()
{
    AppBaseViewController::viewDidLoad();
    buildTable();

    // Cache first: what the cache brought shows at once while the first page loads again.
    bool cached = !homePageModel_->topList().empty() || !homePageModel_->recommendList().empty() ||
                  !homePageModel_->articleList().empty();
    if (cached) {
        // With cached content, the table goes up at once and the refresh header shows its spinner.
        // Without it, the table stays off screen behind the loading panel until
        // homePageModelUpdateSuccess adds it.
        view()->addSubview(tableView_);
        refreshHeader_->startRefreshing();
    } else {
        createDefaultTipsPanel(loadingText, true);
        reloadData();
    }

    initNavigationRightView();
    observeModel();
    handOverLaunchPush();
    observeChatMessages();
    auto weak = weakSelf();
    NotificationCenter::defaultCenter().addObserver(sharedAs<HomePageViewController>(),
                                                    UIApplicationDidBecomeActiveNotification, [weak](const Notification&) {
                                                        if (auto self = weak.lock())
                                                            self->checkDateUpdate();
                                                    });
    AnalyticsClient::shared().trackEvent("Corvel_Homepage_view");
    loginImService();
}

void HomePageViewController::buildTable()
{
    CGRect screen = UIScreen::mainScreen().bounds();
    // Sized from the screen's bounds minus kTabBarHeight, not from the controller's view.
    tableView_ = std::make_shared<UITableView>(CGRectMake(0, 0, screen.width(), screen.height() - kTabBarHeight),
                                               UITableViewStyle::Plain);
    auto self = sharedAs<HomePageViewController>();
    // Aliasing shared_ptrs: they share the controller's ownership but point at its data source and
    // delegate bases.
    tableView_->setDataSource(std::shared_ptr<UITableViewDataSource>(self, static_cast<UITableViewDataSource*>(this)));
    tableView_->setDelegate(std::shared_ptr<UITableViewDelegate>(self, static_cast<UITableViewDelegate*>(this)));
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setBackgroundColor(HomePageStyle::lightGreyColor());
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    tableView_->setSeparatorInset({});
    tableView_->setLayoutMargins({});

    // Factories by identifier build the banner cell directly and the other cells through fromNib.
    // The fallbacks in the cell methods run only when a dequeue returns nothing of the expected
    // class.
    tableView_->registerClass([](const std::string& identifier) {
        return std::make_shared<HomePageHeaderCell>(UITableViewCellStyle::Default, identifier);
    }, "HomePageHeaderCell");
    tableView_->registerClass([](const std::string&) { return HomePageRecommendCell::fromNib(); }, "HomePageRecommendCell");
    tableView_->registerClass([](const std::string&) { return HomePageProductMainCell::fromNib(); }, "HomePageProductMainCell");
    tableView_->registerClass([](const std::string&) { return HomePageProductNormalCell::fromNib(); },
                              "HomePageProductNormalCell");

    auto weak = weakSelf();
    // Both callbacks capture the controller weakly, so the header and footer it keeps do not keep
    // it alive.
    refreshHeader_ = PullRefreshHeader::create([weak] {
        if (auto self = weak.lock())
            self->reloadData();
    });
    refreshHeader_->lastUpdatedLabel().setHidden(true);
    loadMoreFooter_ = LoadMoreFooter::create([weak] {
        if (auto self = weak.lock())
            self->loadMoreData();
    });
    // Shown once homePageModelUpdateEnd stops the footer with no more data.
    loadMoreFooter_->setStateTitle(noMoreDataText, RefreshState::NoMoreData);
    tableView_->setRefreshHeaderSlot(refreshHeader_);
    tableView_->setLoadMoreFooterSlot(loadMoreFooter_);
}

void HomePageViewController::observeModel()
{
    auto& center = NotificationCenter::defaultCenter();
    auto self = sharedAs<HomePageViewController>();
    auto weak = weakSelf();
    center.addObserver(self, HomePageModel::successNotification, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->homePageModelUpdateSuccess();
    });
    center.addObserver(self, HomePageModel::failureNotification, [weak](const Notification& notification) {
        if (auto self = weak.lock())
            self->homePageModelUpdateFailure(notification);
    });
    center.addObserver(self, HomePageModel::endNotification, [weak](const Notification&) {
        if (auto self = weak.lock())
            self->homePageModelUpdateEnd();
    });
    // Both the success and the failure of the skill-group lookup lead to skillGroupCallBack, which
    // tries the login either way.
    for (const char* name : {SkillGroupModel::successNotification, SkillGroupModel::failureNotification}) {
        center.addObserver(self, name, [weak](const Notification&) {
            if (auto self = weak.lock())
                self->skillGroupCallBack();
        });
    }
}

void HomePageViewController::observeChatMessages()
{
    auto& center = NotificationCenter::defaultCenter();
    auto self = sharedAs<HomePageViewController>();
    auto weak = weakSelf();
    center.addObserver(self, kNewImMessageNotification, [weak](const Notification& notification) {
        if (auto self = weak.lock())
            self->receiveImMessage(notification);
    });
    center.addObserver(self, kReadImMessageNotification, [weak](const Notification& notification) {
        if (auto self = weak.lock())
            self->receiveImReadMessage(notification);
    });
}

// The stored launch push stays stored: every new load of this view hands it over again.
void HomePageViewController::handOverLaunchPush()
{
    // A delegate that is not an AppDelegate gets nothing; otherwise the stored value is passed on
    // as read.
    Value payload = StorageCenter::sharedInstance().getObjectForKey("lastRemotePush");
    auto delegate = std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication().delegate());
    if (delegate)
        delegate->dealWithNotify(payload);
}

void HomePageViewController::viewWillAppear(bool animated)
{
    AppBaseViewController::viewWillAppear(animated);
    // The bar is shared with the pages pushed on this tab, which set their own background.
    if (UINavigationController* navigation = navigationController())
        navigation->navigationBar().setBackgroundImage(UIImage::imageNamed(navigationBackgroundImage()));
}

void HomePageViewController::didReceiveMemoryWarning()
{
    AppBaseViewController::didReceiveMemoryWarning();
}

// Loading

void HomePageViewController::reloadData()
{
    // The result comes back only through the model's notifications, which observeModel routes to
    // the update handlers.
    homePageModel_->loadData();
}

void HomePageViewController::loadMoreData()
{
    AnalyticsClient::shared().trackEvent("Corvel_Homepage_Move_Up");
    homePageModel_->loadMoreData();
}

void HomePageViewController::homePageModelUpdateSuccess()
{
    hideTipsPanel();
    // On the first success after an empty start, the table takes the loading panel's place.
    if (!tableView_->superview())
        view()->addSubview(tableView_);
    refreshHeader_->stopRefreshing();
    loadMoreFooter_->stopRefreshing();
    // Cleared so a footer that reached the end can load again after fresh data;
    // homePageModelUpdateEnd sets it again.
    loadMoreFooter_->clearNoMoreData();
    tableView_->reloadData();
}

void HomePageViewController::homePageModelUpdateFailure(const Notification& notification)
{
    refreshHeader_->stopRefreshing();
    loadMoreFooter_->stopRefreshing();
    if (!tableView_->superview()) {
        // Nothing was ever shown: the error view covers the spinner, which shows again on retry.
        showErrorView();
        return;
    }
    // A userInfo that is not a dictionary gives an empty message.
    std::string text = notification.userInfo.isDictionary() ? notification.userInfo["errdesc"].asString() : "";
    createAutoDimissTipsPanel(text, 1.0);
}

void HomePageViewController::homePageModelUpdateEnd()
{
    loadMoreFooter_->stopWithNoMoreData();
}

void HomePageViewController::errorViewClick()
{
    AppBaseViewController::errorViewClick();
    // Takes the same path as the first load: success adds the table, and a failure before the
    // table is added shows the error view again.
    reloadData();
}

void HomePageViewController::checkDateUpdate()
{
    homePageModel_->checkIndexUpdate();
}

void HomePageViewController::openUrl(const std::string& url)
{
    if (url.empty())
        return;
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // Formatted with an empty path and no extra parameters, then opened in the page PageOpener
    // picks for it.
    auto page = PageOpener::pageScreenForUrl(CommonFunction::formatUrl(url, "", Value::dictionary({})));
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}

// Concierge button and messaging login

void HomePageViewController::initNavigationRightView()
{
    // A 38×30 custom bar item holding a 27×22 icon at x 5, a 10-point dot at x 33 rounded to a
    // circle by radius 5, and a 9-point caption at y 25.
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 38, 30));
    auto weak = weakSelf();
    button->addTarget(this, [weak](UIControl*) {
        if (auto self = weak.lock())
            self->chatViewClick();
    }, UIControlEventTouchUpInside);
    chatView_ = button;

    auto icon = std::make_shared<UIImageView>(CGRectMake(5, 0, 27, 22));
    icon->setImage(UIImage::imageNamed("chaticon.png"));
    chatView_->addSubview(icon);

    // Hidden until a new-message notification arrives; a read-message notification hides it again.
    redPointView_ = std::make_shared<UIView>(CGRectMake(33, 0, 10, 10));
    redPointView_->setBackgroundColor(UIColor::redColor());
    redPointView_->layer().setCornerRadius(5);
    redPointView_->setHidden(true);
    chatView_->addSubview(redPointView_);

    auto label = std::make_shared<UILabel>(CGRectMake(0, 25, 38, 6));
    label->setText("联系管家");
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(9));
    chatView_->addSubview(label);

    navigationItem().setRightBarButtonItem(UIBarButtonItem::withCustomView(chatView_));
}

void HomePageViewController::setRedPointHidden(bool hidden)
{
    if (redPointView_)
        redPointView_->setHidden(hidden);
}

void HomePageViewController::receiveImMessage(const Notification&)
{
    setRedPointHidden(false);
}

void HomePageViewController::receiveImReadMessage(const Notification&)
{
    setRedPointHidden(true);
}

void HomePageViewController::loginImService()
{
    StorageCenter& store = StorageCenter::sharedInstance();
    // Logs in with whatever is stored and passes no completion; skillGroupCallBack logs in again
    // before a chat is opened.
    ImClient::shared().chatService().loginAsync(store.getObjectForKey(kImAccountKey).asString(),
                                                store.getObjectForKey(kImPasswordKey).asString(), nullptr);
}

void HomePageViewController::chatViewClick()
{
    AnalyticsClient::shared().trackEvent("Corvel_Homepage_Keeper_Click");
    StorageCenter& store = StorageCenter::sharedInstance();
    // Any stored value counts, an empty text too.
    if (store.getObjectForKey(kImAccountKey).isNil() || store.getObjectForKey(kImPasswordKey).isNil()) {
        openLoginPage();
        return;
    }
    // The answer arrives as a SkillGroupModel notification, which calls skillGroupCallBack; the
    // panel stays up until then.
    skillGroupModel_->getTravelInfo();
    createDefaultTipsPanel(kContactingText, false);
}

void HomePageViewController::openLoginPage()
{
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(CommonFunction::formatUrl(AppConfig::mobileWebHost(), kLoginPagePath,
                                               Value::dictionary({{"from", "app_main_contact"}})));
    // The page closes itself once it has handed over a user, and the road starts again.
    auto self = sharedAs<HomePageViewController>();
    // A strong capture: the page keeps the controller alive as long as the page holds this block.
    page->setLoginSuccessBlock([self] { self->chatViewClick(); });
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}

void HomePageViewController::skillGroupCallBack()
{
    // Runs after both outcomes of the lookup; openChat later reads travelType from the same model.
    hideTipsPanel();
    StorageCenter& store = StorageCenter::sharedInstance();
    std::string account = store.getObjectForKey(kImAccountKey).asString();
    std::string password = store.getObjectForKey(kImPasswordKey).asString();
    auto weak = weakSelf();
    ImClient::shared().chatService().loginAsync(account, password, [weak, account, password](const Value& loginInfo,
                                                                                           const ImError* error) {
        auto self = weak.lock();
        if (!self)
            return;
        // Logged in means login info came back with no error, or the error is AlreadyLoggedIn. Any
        // other error code shows kContactFailedText.
        bool loggedIn = (!loginInfo.isNil() && !error) || (error && error->code == ImError::AlreadyLoggedIn);
        if (!loggedIn) {
            self->createAutoDimissTipsPanel(kContactFailedText, 1.0);
            return;
        }
        self->openChat(account, password);
    });
}

void HomePageViewController::openChat(const std::string& account, const std::string& password)
{
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // A second tap while the first lookup was under way ends here too: one chat screen, as on the
    // notification road.
    if (std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController()))
        return;
    UserInfoModel sender;
    sender.setImAccount(account);
    sender.setImPassword(password);
    // The chat partner is the configured concierge account, and the lookup's travel type goes
    // along with it.
    auto chat = ChatViewController::initWithChatter(std::string(AppConfig::conciergeAccount), sender,
                                                    Value(skillGroupModel_->travelType()));
    ImClient::shared().chatService().reloadLocalData();
    chat->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(chat, true);
}

// Taps

void HomePageViewController::bannerClicked(int64_t index)
{
    // Tracked before the bounds check, so out-of-range indices are counted too.
    AnalyticsClient::shared().trackEvent("Corvel_Homepage_Banner_Click", {{"BannerID", std::to_string(index)}});
    const auto& banners = homePageModel_->topList();
    if (index < 0 || index >= int64_t(banners.size()) || !banners[index])
        return;
    openUrl(banners[index]->openUrl());
}

void HomePageViewController::productClicked(long row, long side)
{
    const auto& products = homePageModel_->recommendList();
    // Row 3, side 1 gives position 7 in the flat list.
    size_t position = size_t(2 * row + side);
    // The list may have been replaced since the row was shown.
    if (position >= products.size() || !products[position])
        return;
    auto product = products[position];
    openUrl(product->openUrl());
    AnalyticsClient::shared().trackEvent("Corvel_Homepage_Recommend_Click", {{"RecommendID", product->pid()}});
}

void HomePageViewController::allProductsClicked()
{
    AnalyticsClient::shared().trackEvent("Corvel_Homepage_Recommend_All_Click");
    UINavigationController* navigation = navigationController();
    // Switches to the second tab instead of pushing a page.
    if (UITabBarController* tabs = navigation ? navigation->tabBarController() : nullptr)
        tabs->setSelectedIndex(1);
}

void HomePageViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    // Only article cells open a link here; banner and product rows report taps through their own
    // blocks.
    if (!dynamic_cast<HomePageArticleCell*>(tableView->cellForRowAtIndexPath(indexPath).get()))
        return;
    const auto& articles = homePageModel_->articleList();
    if (indexPath.row < 0 || indexPath.row >= long(articles.size()) || !articles[indexPath.row])
        return;
    auto article = articles[indexPath.row];
    openUrl(article->openUrl());
    AnalyticsClient::shared().trackEvent("Corvel_Article_Click",
                                         {{"ArticleID", article->aid()}, {"ArticleName", article->title()}});
}

// The content slides up under the transparent bar by at most 50 points; a pull down past the top
// leaves the inset as it was.
void HomePageViewController::scrollViewDidScroll(UIScrollView* scrollView)
{
    double y = scrollView->contentOffset().y;
    if (y < 0)
        return;
    UIEdgeInsets inset = scrollView->contentInset();
    // An offset of 30 gives a top of −30; an offset of 120 gives −50.
    inset.top = -std::min(y, kMaxInsetLift);
    inset.left = 0;
    inset.right = 0;
    scrollView->setContentInset(inset);
}

// Sections

long HomePageViewController::numberOfSectionsInTableView(UITableView*)
{
    return 3;
}

long HomePageViewController::tableViewNumberOfRowsInSection(UITableView*, long section)
{
    switch (section) {
    case BannerSection: return 1;
    // Integer division: 6 or 7 products both give 3 rows.
    case RecommendSection: return long(homePageModel_->recommendList().size() / 2);
    case ArticleSection: return long(homePageModel_->articleList().size());
    default: return 0;
    }
}

double HomePageViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath)
{
    switch (indexPath.section) {
    case BannerSection: return HomePageHeaderCell::getHeightWithObject();
    case RecommendSection: return HomePageRecommendCell::getHeightWithObject();
    case ArticleSection: {
        const auto& articles = homePageModel_->articleList();
        // Rows past the list get height 0.
        if (indexPath.row < 0 || indexPath.row >= long(articles.size()))
            return 0;
        return tableViewHeightForArticleWithModel(tableView, articles[indexPath.row]);
    }
    default: return 0;
    }
}

double HomePageViewController::tableViewHeightForArticleWithModel(UITableView*, const std::shared_ptr<ArticleModel>& article)
{
    if (!article)
        return 0;
    switch (article->layoutType()) {
    case ArticleModel::normalLayout: return HomePageProductNormalCell::getHeightWithObject();
    case ArticleModel::largeLayout: return HomePageProductMainCell::getHeightWithObject();
    // An unknown layout gets height 0, and tableViewArticleCellWithModel gives it a plain cell.
    default: return 0;
    }
}

std::shared_ptr<UIView> HomePageViewController::tableViewViewForHeaderInSection(UITableView*, long section)
{
    // Each call builds a new header, and the recommended header's block is set again every time.
    CGRect frame = CGRectMake(0, 0, UIScreen::mainScreen().bounds().width(), kHeaderMadeHeight);
    if (section == RecommendSection) {
        auto header = std::make_shared<HomePageRecommendHeaderView>(frame);
        header->setBackgroundColor(UIColor::whiteColor());
        auto weak = weakSelf();
        header->setMoreButtonClickBlock([weak] {
            if (auto self = weak.lock())
                self->allProductsClicked();
        });
        return header;
    }
    if (section == ArticleSection)
        return std::make_shared<HomePageProductHeaderView>(frame);
    return nullptr;
}

double HomePageViewController::tableViewHeightForHeaderInSection(UITableView*, long section)
{
    switch (section) {
    case RecommendSection: return HomePageRecommendHeaderView::getHeightWithObject();
    case ArticleSection: return HomePageProductHeaderView::getHeightWithObject();
    default: return 0;
    }
}

// Cells

std::shared_ptr<UITableViewCell> HomePageViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        NSIndexPath indexPath)
{
    auto weak = weakSelf();
    if (indexPath.section == BannerSection) {
        // Used when the dequeue gives nothing or a cell of another class.
        auto cell = std::dynamic_pointer_cast<HomePageHeaderCell>(tableView->dequeueReusableCellWithIdentifier("HomePageHeaderCell"));
        if (!cell)
            cell = std::make_shared<HomePageHeaderCell>(UITableViewCellStyle::Default, "HomePageHeaderCell");
        cell->initWithModel(homePageModel_->topList());
        cell->setImageClickBlock([weak](int64_t index) {
            if (auto self = weak.lock())
                self->bannerClicked(index);
        });
        return cell;
    }
    if (indexPath.section == RecommendSection) {
        auto cell = std::dynamic_pointer_cast<HomePageRecommendCell>(
            tableView->dequeueReusableCellWithIdentifier("HomePageRecommendCell"));
        if (!cell)
            cell = HomePageRecommendCell::fromNib();
        const auto& products = homePageModel_->recommendList();
        // Row r shows positions 2r and 2r + 1; for example, row 2 shows 4 and 5.
        size_t left = size_t(2 * indexPath.row);
        std::vector<std::shared_ptr<ProductModel>> pair;
        for (size_t position : {left, left + 1})
            pair.push_back(position < products.size() ? products[position] : nullptr);
        cell->initWithModel(pair);
        long row = indexPath.row;
        // The row is copied into the block, so a reused cell reports the row it last showed.
        cell->setViewClickBlock([weak, row](long side) {
            if (auto self = weak.lock())
                self->productClicked(row, side);
        });
        return cell;
    }
    const auto& articles = homePageModel_->articleList();
    std::shared_ptr<ArticleModel> article;
    if (indexPath.row >= 0 && indexPath.row < long(articles.size()))
        article = articles[indexPath.row];
    return tableViewArticleCellWithModel(tableView, article);
}

std::shared_ptr<UITableViewCell> HomePageViewController::tableViewArticleCellWithModel(
    UITableView* tableView, const std::shared_ptr<ArticleModel>& article)
{
    std::shared_ptr<HomePageArticleCell> cell;
    // A layout that matches neither constant ends in a plain defaultCell. A null article reaches
    // initWithModel only if 0 matches a constant, and both article cells return early for null.
    int32_t layout = article ? article->layoutType() : 0;
    if (layout == ArticleModel::normalLayout) {
        cell = std::dynamic_pointer_cast<HomePageArticleCell>(tableView->dequeueReusableCellWithIdentifier("HomePageProductNormalCell"));
        if (!cell)
            cell = HomePageProductNormalCell::fromNib();
    } else if (layout == ArticleModel::largeLayout) {
        cell = std::dynamic_pointer_cast<HomePageArticleCell>(tableView->dequeueReusableCellWithIdentifier("HomePageProductMainCell"));
        if (!cell)
            cell = HomePageProductMainCell::fromNib();
    }
    if (!cell) {
        auto plain = tableView->dequeueReusableCellWithIdentifier("defaultCell");
        // A free defaultCell is reused from the table if there is one; otherwise a new one is made
        // with that identifier.
        return plain ? plain : std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "defaultCell");
    }
    cell->initWithModel(article);
    return cell;
}
