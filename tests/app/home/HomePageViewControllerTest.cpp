/*
 * Drives the home screen, shown in the first tab of a tab bar in a simulated window, against a
 * local HTTP travel service, and checks what the user sees and which analytics events, page
 * openings and messaging logins follow. The fixture resets the shared application, analytics and
 * messaging singletons around each test, and swaps the page factory so opened pages are recorded
 * placeholders. start() builds the screen hierarchy, and restart() rebuilds it over the same
 * stored data. Waiting is done by spinning the loop until the count of home requests the server
 * received equals expectedRequests, so every test raises that count before it triggers a request.
 * The concierge fixture adds a chat-service stub on the same server.
 */
#include "app/startup/AppDelegate.h"
#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "app/home/HomePageHeaderCell.h"
#include "app/home/HomePageProductMainCell.h"
#include "app/home/HomePageProductNormalCell.h"
#include "app/home/HomePageRecommendCell.h"
#include "app/home/HomePageRecommendHeaderView.h"
#include "app/home/HomePageViewController.h"
#include "app/shell/PageOpener.h"
#include "app/shell/PlaceholderPageViewController.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/im/ImClient.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "core/store/UserInfoModel.h"
#include "chat/screen/ChatViewController.h"
#include "service/ConciergeService.h"
#include "service/TravelService.h"
#include "web/WebViewController.h"
#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/OtherSite.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

// The path counted by responses(); tests also fail, restore or hand-answer the home request
// through it.
const char* const kIndexPath = TravelService::homePagePath;

// The home screen in the first tab of a tab bar controller (a plain screen in the second), shown in
// the key window, against the local travel service. The clock stands still unless a test moves it;
// requests travel over real HTTP, hence "Thread" in the name.
class HomePageScreenThreadTest : public ManualClockTest {
protected:
    // The manual clock is set up first and the application is reset before its delegate is set.
    // The 375 by 667 screen is what the table frame checks depend on.
    void SetUp() override
    {
        ManualClockTest::SetUp();
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        UIApplication::sharedApplication().setDelegate(appDelegate);
        // Emptied here so events and logins from an earlier test never count in this one.
        AnalyticsClient::shared().reset();
        ImClient::shared().reset();
        // As the app is pointed at the local service: its pages are the service's own.
        AppConfig::setWebDomains({api.server().host()});
        AppConfig::setMobileWebHost("http://" + api.server().host());
        // Each page screen records how many events had been sent when it was made.
        PageOpener::setMaker([this](const std::string& url) {
            // The index in this vector is the order pages were made. The value is the number of
            // events already sent, so 0 means the page came before its event and 1 means after.
            eventsAtOpen.push_back(AnalyticsClient::shared().events().size());
            return std::make_shared<PlaceholderPageViewController>(url);
        });
    }

    // The page maker is cleared first because its lambda captures this, and the fixture is gone
    // after teardown. The hierarchy is then released from the window down before the singletons
    // are reset.
    void TearDown() override
    {
        PageOpener::setMaker({});
        window.reset();
        tabs.reset();
        homeNavigation.reset();
        home.reset();
        UIApplication::sharedApplication().reset();
        AnalyticsClient::shared().reset();
        ImClient::shared().reset();
        ManualClockTest::TearDown();
    }

    // Starts the app's home tab: the screen is made (reading the cache) and its view loads.
    void start()
    {
        home = std::make_shared<HomePageViewController>();
        homeNavigation = std::make_shared<UINavigationController>(home);
        tabs = std::make_shared<UITabBarController>();
        // The second tab is a plain screen; a test that switches tabs expects index 1 to be it.
        tabs->setViewControllers({homeNavigation, std::make_shared<UINavigationController>(std::make_shared<UIViewController>())});
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        // Only the launch-push test sets rootInNavigation, and only that branch hands the window
        // to the app delegate.
        if (rootInNavigation) {
            // As the app builds it: the tab shell inside the root navigation controller.
            auto root = std::make_shared<UINavigationController>(tabs);
            root->setNavigationBarHidden(true, false);
            window->setRootViewController(root);
            appDelegate->setWindow(window);
        } else {
            window->setRootViewController(tabs);
        }
        // Making the window key and laying it out loads the home view, which starts its first
        // request.
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    // Starts the app again from the stored data, as after a restart.
    void restart()
    {
        // Released in the same order as in TearDown. The server and its list of received requests
        // survive, so counts keep growing across a restart.
        window.reset();
        tabs.reset();
        homeNavigation.reset();
        home.reset();
        dataFolder.restart();
        start();
    }

    // Runs the loop until the table shows and no load is under way.
    bool waitUntilShown()
    {
        // All four conditions must hold together. requestsSettled needs an exact match, so a test
        // that forgets to raise expectedRequests, or raises it for a request that never goes out,
        // makes spinUntil return false.
        return spinUntil([&] {
            return home->tableView()->superview() && !home->refreshHeader()->isRefreshing() &&
                   !home->loadMoreFooter()->isRefreshing() && requestsSettled();
        });
    }

    // Runs the work posted so far (overlay requests). The loop is never run until idle here: a window
    // with a navigation bar keeps asking for layout passes.
    void runPosted()
    {
        // A marker is posted behind the work already queued; once it has run, the overlay show or
        // hide posted before it is taken to have run too.
        bool done = false;
        MainQueue::post([&] { done = true; });
        ASSERT_TRUE(spinUntil([&] { return done; }));
    }

    // Failed replies count as well: failPath still lets the server receive the request, as the
    // failed-load tests rely on.
    bool requestsSettled() { return responses() == expectedRequests; }
    size_t responses()
    {
        size_t count = 0;
        for (const auto& received : api.server().received())
            count += received.path == kIndexPath;
        return count;
    }

    std::vector<std::string> eventIds()
    {
        std::vector<std::string> ids;
        for (const auto& event : AnalyticsClient::shared().events())
            ids.push_back(event.id);
        return ids;
    }

    UITableView& table() { return *home->tableView(); }
    UIView* overlayShown()
    {
        auto hud = home->hud();
        // All three checks are needed. The overlay object may exist after it was taken off screen,
        // or stay attached while no longer showing.
        return hud && hud->superview() && hud->isShowing() ? hud.get() : nullptr;
    }

    // Members are built in declaration order, so api exists before service and concierge are given
    // its server, and dataFolder exists before both.
    TempDataFolder dataFolder;
    LocalAppApi api;
    TravelService service{api.server()};
    std::shared_ptr<AppDelegate> appDelegate = std::make_shared<AppDelegate>();
    std::shared_ptr<HomePageViewController> home;
    std::shared_ptr<UINavigationController> homeNavigation;
    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<UIWindow> window;
    SimulatedUser user;
    std::vector<size_t> eventsAtOpen;
    // 1 stands for the page request of the first start().
    size_t expectedRequests = 1;
    bool rootInNavigation = false;
};

// Five recommended products fill two rows, so only four are shown. The row at index 1 shows
// products 2 and 3 on its left and right, which is why its right title is recommendList()[3].
TEST_F(HomePageScreenThreadTest, FirstStartShowsTheSpinnerThenTheTableWithAnOddLastProductLeftOut)
{
    start();
    // The spinner's show is posted before the request goes out, so it runs before any reply can: the
    // loop stops there, however fast the reply comes.
    ASSERT_TRUE(spinUntil([&] { return overlayShown() != nullptr; }));
    EXPECT_FALSE(table().superview());
    EXPECT_EQ(home->hud()->titleText(), "正在加载中...");
    EXPECT_EQ(home->hud()->minimumSize(), (CGSize{200, 20}));
    // Only the view event has been sent by the time the spinner shows.
    EXPECT_EQ(eventIds(), (std::vector<std::string>{"Corvel_Homepage_view"}));
    // No launch push was stored: nothing is opened and no push event is sent.
    EXPECT_EQ(homeNavigation->viewControllers().size(), 1u);

    ASSERT_TRUE(waitUntilShown());
    // The hide of the spinner is posted, so it must run before the overlay check.
    runPosted();
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(table().superview(), home->view().get());
    // The table's expected frame is 50 points shorter than the 667-point screen.
    EXPECT_EQ(table().frame(), CGRectMake(0, 0, 375, 617));
    EXPECT_EQ(table().separatorStyle(), UITableViewCellSeparatorStyle::None);
    EXPECT_TRUE(home->refreshHeader()->lastUpdatedLabel().isHidden());
    EXPECT_EQ(home->loadMoreFooter()->stateTitle(RefreshState::NoMoreData), "表着急，管家会给你推送更多好玩的文章滴~");

    // Four banners, five recommended products in two rows, the first ten articles.
    EXPECT_EQ(table().numberOfRowsInSection(0), 1);
    EXPECT_EQ(table().numberOfRowsInSection(1), 2);
    EXPECT_EQ(table().numberOfRowsInSection(2), 10);
    auto banner = std::dynamic_pointer_cast<HomePageHeaderCell>(table().cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->imageList().size(), 4u);
    auto secondRow = std::dynamic_pointer_cast<HomePageRecommendCell>(table().cellForRowAtIndexPath({1, 1}));
    ASSERT_TRUE(secondRow);
    EXPECT_EQ(secondRow->rightMainTitleLabel()->text(), home->homePageModel()->recommendList()[3]->title());
    // The exact row height the recommend row is expected to compute for a 375-point width.
    EXPECT_EQ(table().rectForRowAtIndexPath({1, 0}).height(), 156.328125);
    EXPECT_TRUE(dynamic_cast<HomePageRecommendHeaderView*>(table().headerViewForSection(1)));
    EXPECT_EQ(table().rectForHeaderInSection(2).height(), 41);
}

// The same data comes back from the refresh, so the first article title read before the restart
// must match after it.
TEST_F(HomePageScreenThreadTest, ASecondStartShowsTheCacheAtOnceAndRefreshesIt)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    std::string firstTitle = home->homePageModel()->articleList()[0]->title();

    restart();
    // Both the first start's request and the restart's request are in the server's list.
    expectedRequests = 2;
    // Before any reply: the cached rows, the header refreshing, no spinner.
    EXPECT_EQ(table().superview(), home->view().get());
    EXPECT_TRUE(home->refreshHeader()->isRefreshing());
    EXPECT_EQ(table().numberOfRowsInSection(2), 10);
    runPosted();
    // On the cached path no overlay object is ever made, not just hidden.
    EXPECT_FALSE(home->hud());

    ASSERT_TRUE(waitUntilShown());
    EXPECT_FALSE(home->hud());
    EXPECT_EQ(home->homePageModel()->articleList()[0]->title(), firstTitle);
    EXPECT_EQ(table().contentInset().top, 0);
}

// The error view is added above the spinner, which stays up underneath it, and the table is never
// added.
TEST_F(HomePageScreenThreadTest, AFailedFirstLoadShowsTheErrorViewOverTheSpinnerAndATapRetries)
{
    service.failPath(kIndexPath, "服务繁忙");
    start();
    ASSERT_TRUE(spinUntil([&] { return home->errorView() && home->errorView()->superview(); }));
    EXPECT_EQ(home->view()->subviews().back(), home->errorView());
    EXPECT_TRUE(overlayShown());
    EXPECT_FALSE(table().superview());

    // Restored before the tap so the retry succeeds. The tap takes the error view away while the
    // spinner keeps showing.
    service.restorePath(kIndexPath);
    expectedRequests = 2;
    ASSERT_TRUE(user.tap(home->errorView().get()));
    EXPECT_FALSE(home->errorView()->superview());
    EXPECT_TRUE(overlayShown());

    ASSERT_TRUE(waitUntilShown());
    runPosted();
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(table().numberOfRowsInSection(2), 10);
}

TEST_F(HomePageScreenThreadTest, AFailedRefreshOverTheTableShowsItsTextForOneSecond)
{
    start();
    ASSERT_TRUE(waitUntilShown());

    // Run once with a description and once with an empty one, and the overlay text must equal
    // each. Each pass adds one request.
    for (std::string desc : {"服务繁忙", ""}) {
        SCOPED_TRACE(desc);
        service.failPath(kIndexPath, desc);
        ++expectedRequests;
        user.pullDown(&table(), 80);
        EXPECT_TRUE(home->refreshHeader()->isRefreshing());
        ASSERT_TRUE(waitUntilShown());
        runPosted();

        ASSERT_TRUE(overlayShown());
        EXPECT_EQ(home->hud()->mode(), OverlayMode::TextOnly);
        EXPECT_EQ(home->hud()->detailText(), desc);
        EXPECT_FALSE(home->errorView() && home->errorView()->superview());
        EXPECT_EQ(table().numberOfRowsInSection(2), 10);
        // 0.9 seconds plus the posted work leaves the overlay up. The next 0.1 reaches one second,
        // and the overlay then goes away.
        Clock::advance(0.9);
        runPosted();
        EXPECT_TRUE(overlayShown());
        Clock::advance(0.1);
        EXPECT_TRUE(spinUntil([&] { return !overlayShown(); }));
    }
}

TEST_F(HomePageScreenThreadTest, BannerTapsSendTheirIndexAndOpenTheSignedPage)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    // Drops the view event so the banner click is the first and only event.
    AnalyticsClient::shared().reset();
    auto banner = std::dynamic_pointer_cast<HomePageHeaderCell>(table().cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(banner && banner->photoScrollView());

    // The tap goes to the whole scroll view, and the banner is chosen by the scrolled-to index.
    // Index 2 yields BannerID "2" and topList()[2].
    banner->photoScrollView()->scrollToIndex(2, false);
    ASSERT_TRUE(user.tap(&banner->photoScrollView()->scrollView()));
    auto product = home->homePageModel()->topList()[2];
    auto page = std::dynamic_pointer_cast<PlaceholderPageViewController>(homeNavigation->topViewController());
    ASSERT_TRUE(page);
    // The expected address is built with the same formatting call and empty extras. The check for
    // sign= shows that call appends a signature.
    EXPECT_EQ(page->pageUrl(), CommonFunction::formatUrl(product->openUrl(), "", Value::dictionary({})));
    EXPECT_NE(page->pageUrl().find("sign="), std::string::npos);
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    ASSERT_EQ(AnalyticsClient::shared().events().size(), 1u);
    EXPECT_EQ(AnalyticsClient::shared().events()[0],
              (AnalyticsEvent{"Corvel_Homepage_Banner_Click", {{"BannerID", "2"}}}));
    EXPECT_EQ(eventsAtOpen, (std::vector<size_t>{1}));  // the event went first

    // Back on the home screen, its bar look returns; a banner without a page only sends its event.
    homeNavigation->navigationBar().setBackgroundImage(UIImage::imageNamed("navigationbar_bg.png"));
    homeNavigation->popViewControllerAnimated(false);
    EXPECT_EQ(homeNavigation->navigationBar().backgroundImage()->name(), "navigation_bg_transparent.png");
    // With an empty open address the tap pushes nothing but still sends the event with BannerID
    // "0".
    home->homePageModel()->topList()[0]->setOpenUrl("");
    banner->photoScrollView()->scrollToIndex(0, false);
    ASSERT_TRUE(user.tap(&banner->photoScrollView()->scrollView()));
    EXPECT_EQ(homeNavigation->topViewController(), home);
    EXPECT_EQ(AnalyticsClient::shared().events().back(),
              (AnalyticsEvent{"Corvel_Homepage_Banner_Click", {{"BannerID", "0"}}}));
}

TEST_F(HomePageScreenThreadTest, ProductAndArticleTapsOpenTheirPagesThenSendTheirEvents)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    AnalyticsClient::shared().reset();

    // The right half of the first row is recommendList()[1], following the two-per-row layout.
    auto row = std::dynamic_pointer_cast<HomePageRecommendCell>(table().cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(row);
    ASSERT_TRUE(user.tap(row->rightView().get()));
    auto product = home->homePageModel()->recommendList()[1];
    auto page = std::dynamic_pointer_cast<PlaceholderPageViewController>(homeNavigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageUrl(), CommonFunction::formatUrl(product->openUrl(), "", Value::dictionary({})));
    EXPECT_EQ(AnalyticsClient::shared().events().back(),
              (AnalyticsEvent{"Corvel_Homepage_Recommend_Click", {{"RecommendID", product->pid()}}}));
    homeNavigation->popViewControllerAnimated(false);

    auto article = home->homePageModel()->articleList()[3];
    // The article row must be scrolled into view and laid out before a cell exists for it to be
    // tapped.
    table().scrollToRowAtIndexPath({2, 3}, UITableViewScrollPosition::Middle, false);
    window->layoutIfNeeded();
    auto cell = table().cellForRowAtIndexPath({2, 3});
    ASSERT_TRUE(std::dynamic_pointer_cast<HomePageProductMainCell>(cell));  // "layout" 2 as a number
    // Selecting the banner row opens nothing; a touch on the article row opens its page.
    home->tableViewDidSelectRowAtIndexPath(&table(), {0, 0});
    EXPECT_EQ(homeNavigation->topViewController(), home);
    ASSERT_TRUE(user.tap(cell.get()));
    page = std::dynamic_pointer_cast<PlaceholderPageViewController>(homeNavigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageUrl(), CommonFunction::formatUrl(article->openUrl(), "", Value::dictionary({})));
    EXPECT_EQ(AnalyticsClient::shared().events().back(),
              (AnalyticsEvent{"Corvel_Article_Click", {{"ArticleID", article->aid()}, {"ArticleName", article->title()}}}));
    // Each page was made before its event was sent.
    EXPECT_EQ(eventsAtOpen, (std::vector<size_t>{0, 1}));
    // The row stays selected.
    EXPECT_EQ(table().indexPathForSelectedRow(), (NSIndexPath{2, 3}));
}

// The signed parameters carry the login ticket: a banner, product or article of another site opens
// as the service listed it, and that site sees none of them; the service's own pages still get them.
TEST_F(HomePageScreenThreadTest, PagesOfAnotherSiteOpenAsListedWithoutTheSignedParameters)
{
    // The login ticket stored here is what the own page must carry as app_ticket.
    StorageCenter::sharedInstance().setUserObject("tk-1001", "appTicket");
    // With the page maker cleared, real web screens are pushed, so pages of the other site
    // actually load.
    PageOpener::setMaker({});
    OtherSite other;
    const std::string banner = other.url("/banner?id=1"), product = other.url("/product?id=2"),
                      article = other.url("/article?id=3");
    // Answers the home request with the service's catalogue after pointing one banner, one product
    // and the first article at the other site. The edited arrays are set back into the data before
    // replying.
    api.server().handle(kIndexPath, [&](const Value&) {
        Value data = service.catalogue().homePage(api.server().host());
        Value focus = data["focus"], recommend = data["recommend"], articles = data["article"];
        focus.mutableArray()[0].set("img_url", banner);
        recommend.mutableArray()[1].set("img_url", product);
        articles.mutableArray()[0].set("url", article);
        data.set("focus", focus);
        data.set("recommend", recommend);
        data.set("article", articles);
        AppApiServer::Reply reply;
        reply.data = data;
        return reply;
    });
    start();
    ASSERT_TRUE(waitUntilShown());
    auto bannerCell = std::dynamic_pointer_cast<HomePageHeaderCell>(table().cellForRowAtIndexPath({0, 0}));
    auto productRow = std::dynamic_pointer_cast<HomePageRecommendCell>(table().cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(bannerCell && productRow);
    auto tapBanner = [&](int64_t index) {
        bannerCell->photoScrollView()->scrollToIndex(index, false);
        return user.tap(&bannerCell->photoScrollView()->scrollView());
    };
    auto tapArticle = [&] {
        table().scrollToRowAtIndexPath({2, 0}, UITableViewScrollPosition::Middle, false);
        window->layoutIfNeeded();
        return user.tap(table().cellForRowAtIndexPath({2, 0}).get());
    };
    struct Case {
        std::string name;
        std::function<bool()> tap;
        // The second banner keeps the service's own address, which lies in the web domains set up
        // in SetUp.
        std::string address;  // empty for the service's own page, the second banner
    };
    const Case cases[] = {
        {"banner", [&] { return tapBanner(0); }, banner},
        {"own banner", [&] { return tapBanner(1); }, ""},
        {"recommended product", [&] { return user.tap(productRow->rightView().get()); }, product},
        {"article", tapArticle, article},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.tap());
        auto page = std::dynamic_pointer_cast<WebViewController>(homeNavigation->topViewController());
        ASSERT_TRUE(page);
        if (c.address.empty()) {
            const std::string listed = home->homePageModel()->topList()[1]->openUrl();
            // The own page must start with the listed address followed by "&", then carry the
            // ticket and a signature.
            EXPECT_EQ(page->pageUrl().rfind(listed + "&", 0), 0u) << page->pageUrl();
            EXPECT_NE(page->pageUrl().find("app_ticket=tk-1001&"), std::string::npos) << page->pageUrl();
            EXPECT_NE(page->pageUrl().find("&sign="), std::string::npos) << page->pageUrl();
        } else {
            EXPECT_EQ(page->pageUrl(), c.address);
            // Waits for the other site's page title, so its request has reached that site before
            // the next case.
            ASSERT_TRUE(spinUntil([&] { return page->webview() && page->webview()->title() == "Other site"; }));
        }
        homeNavigation->popViewControllerAnimated(false);
    }
    // The other site saw each of the three addresses exactly as listed, with no added parameters,
    // in the order of the cases.
    EXPECT_EQ(other.targets(), (std::vector<std::string>{"/banner?id=1", "/product?id=2", "/article?id=3"}));
}

TEST_F(HomePageScreenThreadTest, AllSwitchesToTheBookingTab)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    AnalyticsClient::shared().reset();
    // The tap selects the plain second tab and sends only the recommend-all event.
    ASSERT_TRUE(user.tapText("全部"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(eventIds(), (std::vector<std::string>{"Corvel_Homepage_Recommend_All_Click"}));
}

TEST_F(HomePageScreenThreadTest, PagingToTheEndShowsTheNoMoreDataTextUntilARefreshSucceeds)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    AnalyticsClient::shared().reset();

    // 26 articles: two further pages bring 10 and 6, the third none.
    for (size_t expectedArticles : {20u, 26u, 26u}) {
        ++expectedRequests;
        user.scrollToEnd(&table());
        EXPECT_TRUE(home->loadMoreFooter()->isRefreshing());
        ASSERT_TRUE(waitUntilShown());
        EXPECT_EQ(table().numberOfRowsInSection(2), long(expectedArticles));
    }
    EXPECT_EQ(home->loadMoreFooter()->state(), RefreshState::NoMoreData);
    EXPECT_EQ(home->loadMoreFooter()->stateLabel().text(), "表着急，管家会给你推送更多好玩的文章滴~");
    EXPECT_EQ(eventIds(), (std::vector<std::string>(3, "Corvel_Homepage_Move_Up")));
    // At no-more-data a further scroll to the end sends no request and no event: expectedRequests
    // is not raised and the count stays 3.
    user.scrollToEnd(&table());
    EXPECT_EQ(AnalyticsClient::shared().events().size(), 3u);

    ++expectedRequests;
    // The pull only triggers from the top. A successful refresh resets the footer to idle and the
    // list to the first 10, and paging works again.
    table().setContentOffset({0, 0});
    user.pullDown(&table(), 80);
    ASSERT_TRUE(waitUntilShown());
    EXPECT_EQ(home->loadMoreFooter()->state(), RefreshState::Idle);
    EXPECT_EQ(table().numberOfRowsInSection(2), 10);
    ++expectedRequests;
    user.scrollToEnd(&table());
    EXPECT_TRUE(home->loadMoreFooter()->isRefreshing());
    ASSERT_TRUE(waitUntilShown());
}

TEST_F(HomePageScreenThreadTest, TheContentSlidesUpUnderTheBarByAtMostFiftyPoints)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    struct Step {
        double y, top;
    };
    // Positive offsets set the top inset to minus the offset, capped at 50: 30 gives -30, 120
    // gives -50, 10 gives -10. A negative offset leaves the last value, so -10 after 120 stays
    // -50.
    for (Step step : {Step{30, -30}, Step{120, -50}, Step{-10, -50}, Step{10, -10}, Step{50, -50}, Step{-60, -50}}) {
        SCOPED_TRACE(step.y);
        table().setContentOffset({0, step.y});
        EXPECT_EQ(table().contentInset().top, step.top);
    }
    // The bottom inset reserves the load-more footer's height.
    EXPECT_EQ(table().contentInset().bottom, LoadMoreFooter::kHeight);
}

TEST_F(HomePageScreenThreadTest, ARefreshAfterScrollingToTheEndComesBackToTheTop)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    ++expectedRequests;
    user.scrollToEnd(&table());
    ASSERT_TRUE(waitUntilShown());
    // Scrolling to the end slides the content the full 50 points up.
    EXPECT_EQ(table().contentInset().top, -50);

    ++expectedRequests;
    // Pulling 20 points past the header's height starts the refresh even from this slid-up state;
    // afterwards both inset and offset are back at 0.
    user.pullDown(&table(), PullRefreshHeader::kHeight + 20);
    EXPECT_TRUE(home->refreshHeader()->isRefreshing());
    ASSERT_TRUE(waitUntilShown());
    ASSERT_TRUE(spinUntil([&] { return !home->refreshHeader()->isRefreshing(); }));
    EXPECT_EQ(table().contentInset().top, 0);
    EXPECT_EQ(table().contentOffset().y, 0);
}

TEST_F(HomePageScreenThreadTest, TheLaunchPushIsHandedOverAndTheContentCheckedOnActivation)
{
    // A stored launch push with a page address. Its page is expected to open during start(),
    // before the first load finishes.
    Value push = Value::dictionary({{"aps", Value::dictionary({{"alert", "新文章"}})}, {"url", "http://example.com/a"}, {"type", "4"}});
    StorageCenter::sharedInstance().setAppObject(push, "lastRemotePush");
    // The push is opened through the app delegate's window, so the tab shell sits in the root
    // navigation controller as in the app.
    rootInNavigation = true;
    start();
    // The push's page opens on the home tab, the selected one, and stays stored for the next load.
    ASSERT_EQ(homeNavigation->viewControllers().size(), 2u);
    auto page = std::dynamic_pointer_cast<PlaceholderPageViewController>(homeNavigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageUrl(), "http://example.com/a");
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    // The push event is sent before the home view event.
    EXPECT_EQ(eventIds(), (std::vector<std::string>{"Corvel_Push_Click", "Corvel_Homepage_view"}));
    EXPECT_EQ(StorageCenter::sharedInstance().getObjectForKey("lastRemotePush"), push);
    ASSERT_TRUE(waitUntilShown());

    // The first page stored the content hash, so becoming active asks whether it changed.
    NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& received : api.server().received()) {
            if (received.path == TravelService::contentHashPath)
                return true;
        }
        return false;
    }));
}

TEST_F(HomePageScreenThreadTest, TheConciergeButtonCarriesARedPointForUnreadChatMessages)
{
    start();
    auto item = home->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    ASSERT_EQ(item->customView(), home->chatView());
    auto button = home->chatView();
    // The bar sizes the custom view to 38 by 30; the red point and label sit at subview indices 1
    // and 2.
    EXPECT_EQ(button->frame().size, (CGSize{38, 30})) << "the bar places it";
    ASSERT_EQ(button->subviews().size(), 3u);
    EXPECT_EQ(button->subviews()[1], home->redPointView());
    auto label = std::dynamic_pointer_cast<UILabel>(button->subviews()[2]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "联系管家");
    EXPECT_EQ(home->redPointView()->frame(), CGRectMake(33, 0, 10, 10));
    // A radius of 5 on a 10 by 10 view makes the point round.
    EXPECT_EQ(home->redPointView()->layer().cornerRadius(), 5);

    // Hidden at first; each new message shows it, a chat screen that loads hides it.
    auto& center = NotificationCenter::defaultCenter();
    // Each step is a notification (none for the built state) and whether the point is then hidden.
    // New messages show it, and a read notification hides it.
    const std::pair<const char*, bool> steps[] = {
        {nullptr, true}, {"newImMessage", false}, {"newImMessage", false}, {"readImMessage", true}, {"newImMessage", false}};
    for (const auto& [name, hidden] : steps) {
        SCOPED_TRACE(name ? name : "built");
        if (name)
            center.post(name);
        EXPECT_EQ(home->redPointView()->isHidden(), hidden);
    }
}

TEST_F(HomePageScreenThreadTest, EveryLoadOfTheViewLogsIntoTheMessagingServiceSilently)
{
    // Without a stored account the login is made all the same; its failure shows nothing.
    start();
    // Flushes the scripted messaging replies, so the login made with no stored account is answered
    // and fails.
    ScriptedImTransport::shared()->flush();
    ASSERT_TRUE(waitUntilShown());
    runPosted();
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(ImClient::shared().chatService().isLoggedIn());

    StorageCenter::sharedInstance().setUserObject("u13800000001", "imAccount");
    StorageCenter::sharedInstance().setUserObject("im-secret", "imPassword");
    restart();
    // With the account stored, the restart's login succeeds and the current login names it.
    ASSERT_TRUE(spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); }));
    EXPECT_EQ(ImClient::shared().chatService().currentLogin(), Value::dictionary({{"username", "u13800000001"}}));

    std::vector<RecordedCall> logins;
    for (const auto& call : ScriptedImTransport::shared()->calls()) {
        if (call.name == "login")
            logins.push_back(call);
    }
    ASSERT_EQ(logins.size(), 2u);
    // The first login went out with two empty strings: no account was stored then.
    EXPECT_EQ(logins[0].arguments, (Value::Array{"", ""}));
    EXPECT_EQ(logins[1].arguments, (Value::Array{"u13800000001", "im-secret"}));
}

// Adds a concierge stub on the same local server, so skill-group lookups hit it.
class ConciergeRoadThreadTest : public HomePageScreenThreadTest {
protected:
    void storeAccount()
    {
        StorageCenter::sharedInstance().setUserObject("u13800000001", "imAccount");
        StorageCenter::sharedInstance().setUserObject("im-secret", "imPassword");
    }

    std::shared_ptr<ChatViewController> chatOnTop()
    {
        return std::dynamic_pointer_cast<ChatViewController>(homeNavigation->topViewController());
    }

    // Taps the button and runs the loop until the chat opened or the failure overlay shows.
    void tapAndWait()
    {
        ASSERT_TRUE(user.tap(home->chatView().get()));
        ASSERT_TRUE(spinUntil([&] {
            // Done when either the chat screen is on top or the overlay shows the road's failure
            // text.
            return chatOnTop() || (overlayShown() && home->hud()->detailText() == "联系管家失败, 请重试");
        }));
    }

    ConciergeService concierge{api.server()};
};

TEST_F(ConciergeRoadThreadTest, WithoutAStoredAccountOrPasswordTheLoginPageOpensAndComesBackToTheRoad)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    // First with nothing stored, then with an account but no password. Each case opens the login
    // web page with the main-contact source and pops back.
    for (bool withAccount : {false, true}) {
        SCOPED_TRACE(withAccount ? "account, no password" : "nothing stored");
        if (withAccount)
            StorageCenter::sharedInstance().setUserObject("u13800000001", "imAccount");
        ASSERT_TRUE(user.tap(home->chatView().get()));
        auto page = std::dynamic_pointer_cast<WebViewController>(homeNavigation->topViewController());
        ASSERT_TRUE(page);
        EXPECT_NE(page->pageUrl().find("/User/index.html?"), std::string::npos) << page->pageUrl();
        EXPECT_NE(page->pageUrl().find("from=app_main_contact"), std::string::npos) << page->pageUrl();
        EXPECT_TRUE(page->hidesBottomBarWhenPushed());
        homeNavigation->popViewControllerAnimated(false);
    }

    // The page hands the user over (it stores the account and runs the block): the road starts
    // again, so the event is sent a second time and the lookup's spinner shows at once.
    ASSERT_TRUE(user.tap(home->chatView().get()));
    auto page = std::dynamic_pointer_cast<WebViewController>(homeNavigation->topViewController());
    ASSERT_TRUE(page);
    // The account is stored before the success block runs, so the restarted road finds it.
    storeAccount();
    page->loginSuccessBlock()();
    runPosted();
    ASSERT_TRUE(overlayShown());
    EXPECT_EQ(home->hud()->titleText(), "正在联系管家, 请稍后");
    ASSERT_TRUE(spinUntil([&] { return chatOnTop() != nullptr; }));
    size_t clicks = 0;
    for (const auto& id : eventIds())
        clicks += id == "Corvel_Homepage_Keeper_Click";
    // Four clicks: the two loop taps, this tap, and the road started again by the success block.
    EXPECT_EQ(clicks, 4u);
}

// Two hand-overs in a row on the concierge's login page (a double tap of 立即登录): the road goes on
// once, and the chat opens once, logged in as the second user.
TEST_F(ConciergeRoadThreadTest, HandOversInARowOpenOneChatAsTheLastUser)
{
    start();
    ASSERT_TRUE(waitUntilShown());
    ASSERT_TRUE(user.tap(home->chatView().get()));
    auto page = std::dynamic_pointer_cast<WebViewController>(homeNavigation->topViewController());
    ASSERT_TRUE(page);
    auto record = [](const std::string& id) {
        return Value::dictionary({{"user_id", id}, {"ticket", "tk-" + id}, {"im_account", "u" + id}, {"im_password", "p" + id}});
    };
    // Two records in a row. Each carries an im_account of "u" plus the id, so the second gives
    // u1002.
    page->setUserInfo(record("1001"));
    page->setUserInfo(record("1002"));
    size_t clicks = 0;
    for (const auto& id : eventIds())
        clicks += id == "Corvel_Homepage_Keeper_Click";
    // The road is rerun once for the two hand-overs, on top of the tap itself.
    EXPECT_EQ(clicks, 2u) << "the tap, and the road once more after the log-in";

    ASSERT_TRUE(spinUntil([&] { return chatOnTop() != nullptr; }));
    EXPECT_EQ(chatOnTop()->sendUserInfo()->imAccount(), "u1002");
    size_t chats = 0;
    for (const auto& screen : homeNavigation->viewControllers())
        chats += std::dynamic_pointer_cast<ChatViewController>(screen) != nullptr;
    EXPECT_EQ(chats, 1u);
    std::vector<Value> accounts;
    for (const auto& call : ScriptedImTransport::shared()->calls()) {
        // Logins with an empty account come from the silent login of the view's load and are
        // skipped. Only one real login may remain, for the second user.
        if (call.name == "login" && !call.arguments[0].asString().empty())
            accounts.push_back(call.arguments[0]);
    }
    EXPECT_EQ(accounts, std::vector<Value>{Value("u1002")});
}

// Two taps while the lookup is slow: both lookups answer, one after the other, and one chat opens.
TEST_F(ConciergeRoadThreadTest, TwoLookupsAnsweredOpenOneChat)
{
    storeAccount();
    start();
    ASSERT_TRUE(waitUntilShown());
    ASSERT_TRUE(spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); }));
    // Called twice directly to stand for two taps whose lookups both answer; only one chat screen
    // may be pushed.
    home->skillGroupCallBack();
    home->skillGroupCallBack();
    ASSERT_TRUE(spinUntil([&] { return chatOnTop() != nullptr; }));
    runPosted();
    size_t chats = 0;
    for (const auto& screen : homeNavigation->viewControllers())
        chats += std::dynamic_pointer_cast<ChatViewController>(screen) != nullptr;
    EXPECT_EQ(chats, 1u);
}

TEST_F(ConciergeRoadThreadTest, AFailedLookupOr1009StillOpenTheChatAndOtherLoginErrorsOpenNothing)
{
    storeAccount();
    start();
    ASSERT_TRUE(waitUntilShown());
    // The silent login of the view's load: the button's own login then answers 1009.
    ASSERT_TRUE(spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); }));

    // With the lookup failing, the chat still opens with the model's first travel type, the fixed
    // chatter and the stored account.
    concierge.failSkillGroup("skill groups are down");
    tapAndWait();
    auto chat = chatOnTop();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->userTravelType(), "1") << "the model's first value after a failed lookup";
    EXPECT_EQ(chat->chatter(), "corvel_customerservice");
    EXPECT_EQ(chat->sendUserInfo()->imAccount(), "u13800000001");
    EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
    runPosted();
    EXPECT_FALSE(overlayShown());
    homeNavigation->popViewControllerAnimated(false);

    // Logged out, and the server refuses the next login: the overlay, and no chat.
    concierge.restoreSkillGroup();
    // Resetting the client logs it out, so the next tap needs a login, and the queued error makes
    // that login fail.
    ImClient::shared().reset();
    ScriptedImTransport::shared()->queueLoginError({ImError::ServerUnreachable, "unreachable"});
    tapAndWait();
    EXPECT_FALSE(chatOnTop());
    EXPECT_EQ(home->hud()->detailText(), "联系管家失败, 请重试");

    // Once the overlay has gone, a plain successful login opens it, with the looked-up group.
    Clock::advance(1.5);
    ASSERT_TRUE(spinUntil([&] { return !overlayShown(); }));
    tapAndWait();
    ASSERT_TRUE(chatOnTop());
    EXPECT_EQ(chatOnTop()->userTravelType(), ConciergeService::defaultSkillGroup);
}

} // namespace
