/*
 * Drives RootTabBarViewController inside a window and an outer navigation controller, with the
 * local app-API server serving pages so that the user-centre tab loads a real page over HTTP. The
 * fixture's helpers read state back through the shell: the point badge on the home item, the
 * events the analytics client recorded, the root screen of each tab's navigation controller, and
 * how often the server was asked for the user-centre page. Tests combine simulated taps with
 * NotificationCenter posts, and they drain or spin the main loop before checking anything that
 * happens on a later turn. TabBarPointBadgeTest checks the point helper on its own, on bare tab
 * bars.
 */
#include "app/shell/RootTabBarViewController.h"

#include "app/home/HomePageViewController.h"
#include "app/shell/TabBarPointBadge.h"
#include "core/base/AppConfig.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "service/AppApiServer.h"
#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "web/MyViewController.h"

#include <gtest/gtest.h>

namespace {

class RootTabBarViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared application and analytics client outlive a test, so both are reset before
        // each new shell is built.
        UIApplication::sharedApplication().reset();
        // A fixed 375 by 667 screen gives the window and tab bar the same frames on every run.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        AnalyticsClient::shared().reset();
        // The user centre of the tab "我的" is a page of the local service.
        api.server().servePages(AppApiServer::defaultPagesFolder());
        // The mobile web host and the accepted web domains both point at the local server, so the
        // user centre's page is requested from it and counted by userCentreLoads.
        AppConfig::setMobileWebHost("http://" + api.server().host());
        AppConfig::setWebDomains({api.server().host()});
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        shell = std::make_shared<RootTabBarViewController>();
        // The shell sits inside an outer navigation controller; the first test checks that this
        // outer bar is hidden.
        outer = std::make_shared<UINavigationController>(shell);
        window->setRootViewController(outer);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window.reset();
        AnalyticsClient::shared().reset();
        UIApplication::sharedApplication().reset();
    }

    static void post(const std::string& name) { NotificationCenter::defaultCenter().post(name); }

    // The point of the home item, at index 0. It is null until TabBarPointBadge has made one, as
    // the first test expects.
    UIView* homePoint() { return TabBarPointBadge::getPointBadgeViewOnItemIndex(shell->tabBar(), 0); }
    bool homePointShown()
    {
        UIView* point = homePoint();
        // A point that exists but is hidden counts as not shown, because hiding keeps the view in
        // place.
        return point && !point->isHidden();
    }

    std::vector<std::string> eventIds() const
    {
        std::vector<std::string> ids;
        for (const auto& event : AnalyticsClient::shared().events()) {
            // Every event the shell sends here is expected to carry no attributes; a failure names
            // the offending event id.
            EXPECT_TRUE(event.attributes.empty()) << event.id;
            ids.push_back(event.id);
        }
        return ids;
    }

    UIViewController* tabRoot(long index)
    {
        auto* navigation = dynamic_cast<UINavigationController*>(shell->viewControllers()[index].get());
        // Null when the tab's controller is not a navigation controller, so a wrong shell fails
        // the ASSERT_NE in the first test.
        return navigation ? navigation->viewControllers().front().get() : nullptr;
    }
    // The third tab's root, which must be a MyViewController; null otherwise.
    MyViewController* userCentre() { return dynamic_cast<MyViewController*>(tabRoot(2)); }
    // How often the service was asked for the user centre page.
    size_t userCentreLoads()
    {
        size_t loads = 0;
        // Counts every request for the user-centre page path, whichever selection caused it.
        for (const auto& request : api.server().pageRequests())
            loads += request.path == "/Ucenter/index.html";
        return loads;
    }
    // Waits until the user centre has loaded `loads` times and is idle.
    bool userCentreLoaded(size_t loads)
    {
        return spinUntil([&] {
            // The count must match exactly rather than reach at least `loads`, so an extra reload
            // makes the spin fail instead of passing early. The page also needs its script context
            // and a finished load before it counts as idle.
            return userCentreLoads() == loads && userCentre()->jsContext() && !userCentre()->webview()->isLoading();
        });
    }
    // Runs what is posted to the main queue so far.
    static void drain()
    {
        bool done = false;
        // The marker is posted after everything already queued, so once it has run, every earlier
        // block has run too. This relies on the main queue keeping post order, and tests use it
        // before asserting that nothing happened.
        MainQueue::post([&done] { done = true; });
        ASSERT_TRUE(spinUntil([&done] { return done; }));
    }

    TempDataFolder dataFolder;
    LocalAppApi api;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RootTabBarViewController> shell;
    std::shared_ptr<UINavigationController> outer;
};

TEST_F(RootTabBarViewControllerTest, ThreeTabsEachInItsOwnNavigationControllerWithTheTabLook)
{
    struct Tab {
        const char* title;
        const char* image;
        const char* selectedImage;
    };
    // Expected title and image names for tabs 0 to 2, in bar order.
    const Tab tabs[] = {{"首页", "home_unselected.png", "home_selected.png"},
                        {"预订", "book_unselected.png", "book_selected.png"},
                        {"我的", "my_unselected.png", "my_selected.png"}};
    ASSERT_EQ(shell->viewControllers().size(), 3u);
    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(tabs[i].title);
        ASSERT_NE(tabRoot(i), nullptr);
        auto item = shell->tabBar().items()[i];
        // The bar's item must be the very object that the tab root holds as its own item.
        EXPECT_EQ(item.get(), tabRoot(i)->tabBarItem().get());
        EXPECT_EQ(item->title(), tabs[i].title);
        EXPECT_EQ(item->image()->name(), tabs[i].image);
        EXPECT_EQ(item->image()->renderingMode(), UIImageRenderingMode::Automatic);
        EXPECT_EQ(item->selectedImage()->name(), tabs[i].selectedImage);
        // Unselected images keep automatic rendering, while selected images keep their original
        // colours.
        EXPECT_EQ(item->selectedImage()->renderingMode(), UIImageRenderingMode::AlwaysOriginal);
        UITextAttributes normal = item->titleTextAttributesForState(UIControlStateNormal);
        UITextAttributes selected = item->titleTextAttributesForState(UIControlStateSelected);
        EXPECT_EQ(normal.font, UIFont::systemFontOfSize(12));
        EXPECT_EQ(selected.font, UIFont::systemFontOfSize(12));
        // Normal titles are grey at 170/255 in each channel; selected titles are 51, 169 and 225
        // over 255.
        EXPECT_EQ(normal.foregroundColor, UIColor::colorWithRed(170 / 255.0, 170 / 255.0, 170 / 255.0, 1));
        EXPECT_EQ(selected.foregroundColor, UIColor::colorWithRed(51 / 255.0, 169 / 255.0, 225 / 255.0, 1));
    }
    EXPECT_TRUE(dynamic_cast<HomePageViewController*>(tabRoot(0)));
    EXPECT_EQ(shell->selectedIndex(), 0);
    EXPECT_TRUE(outer->isNavigationBarHidden());
    EXPECT_TRUE(shell->navigationItem().hidesBackButton());
    EXPECT_FALSE(shell->isReceivedImPush());
    EXPECT_FALSE(shell->hasIndexContentUpdate());
    // No point view exists at all until a notification asks for one.
    EXPECT_EQ(homePoint(), nullptr);
}

TEST_F(RootTabBarViewControllerTest, UserSelectionsAreReportedAndReloadTheUserCentre)
{
    SimulatedUser user;
    ASSERT_TRUE(user.selectTab(1));
    ASSERT_TRUE(user.selectTab(2));  // the user centre's first load
    ASSERT_TRUE(userCentreLoaded(1));
    ASSERT_TRUE(user.selectTab(2));  // the tab already shown: reported and reloaded again
    ASSERT_TRUE(userCentreLoaded(2));
    // Going back home sends the home view event again, which is the fifth id below.
    ASSERT_TRUE(user.selectTab(0));
    // The first event is the home screen's own, sent when its view loaded as the shell showed.
    EXPECT_EQ(eventIds(), (std::vector<std::string>{"Corvel_Homepage_view", "Corvel_Booking_Click",
                                                    "Corvel_User_Center_Click", "Corvel_User_Center_Click",
                                                    "Corvel_Homepage_view"}));

    // Selections made by code are neither reported nor reload anything.
    shell->setSelectedIndex(2);
    shell->setSelectedIndex(1);
    // Draining lets any reload or report that code selection might queue run before the counts are
    // checked; both must stay at five events and two loads.
    drain();
    EXPECT_EQ(eventIds().size(), 5u);
    EXPECT_EQ(userCentreLoads(), 2u);
    EXPECT_FALSE(userCentre()->webview()->isLoading());
}

TEST_F(RootTabBarViewControllerTest, TheUserCentreReloadsOnlyWhenItsPageIsOnTop)
{
    auto pushed = std::make_shared<UIViewController>();
    ASSERT_TRUE(SimulatedUser().selectTab(2));
    ASSERT_TRUE(userCentreLoaded(1));
    auto* navigation = dynamic_cast<UINavigationController*>(shell->viewControllers()[2].get());
    // Pushed without animation, so the extra screen is on top of the user-centre tab at once.
    navigation->pushViewController(pushed, false);
    ASSERT_TRUE(SimulatedUser().selectTab(1));
    ASSERT_TRUE(SimulatedUser().selectTab(2));
    // Coming back to the tab shows the pushed screen, not the page: nothing to reload.
    EXPECT_EQ(navigation->topViewController(), pushed);
    drain();
    // Still only the first load: reselecting the tab reloads nothing while the page is covered.
    EXPECT_EQ(userCentreLoads(), 1u);
    EXPECT_FALSE(userCentre()->webview()->isLoading());
}

TEST_F(RootTabBarViewControllerTest, RedPointFollowsChatAndContentNotifications)
{
    struct Step {
        const char* notification;
        bool shown;
    };
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
    };
    // Each step's `shown` is the point's state right after that post. Together the steps require
    // the point to stay while either a chat or a content update is unread, and a single read of
    // the chat clears it however many messages came.
    const Sequence sequences[] = {
        {"content keeps the point after the chat is read",
         {{"newImMessage", true}, {"IndexContentUpdate", true}, {"readImMessage", true}, {"IndexContentUpdateRead", false}}},
        {"chat keeps the point after the content is read",
         {{"IndexContentUpdate", true}, {"newImMessage", true}, {"IndexContentUpdateRead", true}, {"readImMessage", false}}},
        {"several messages, one read",
         {{"newImMessage", true}, {"newImMessage", true}, {"newImMessage", true}, {"readImMessage", false}}},
        {"shown again after hidden", {{"readImMessage", false}, {"IndexContentUpdate", true}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        // A fresh shell for each sequence, so flags left by the previous sequence do not carry
        // over.
        SetUp();
        for (const auto& step : sequence.steps) {
            SCOPED_TRACE(step.notification);
            post(step.notification);
            EXPECT_EQ(homePointShown(), step.shown);
        }
        // Showing the point again must reuse its view, so at most one subview of the bar carries
        // the base tag.
        long points = 0;
        for (const auto& view : shell->tabBar().subviews())
            points += view->tag() == TabBarPointBadge::baseTag;
        EXPECT_LE(points, 1);
    }
}

TEST_F(RootTabBarViewControllerTest, ReadNotificationsWithoutEarlierOnesChangeNothing)
{
    // Read posts with no earlier new-message or content post must neither create the point nor set
    // either flag.
    post("IndexContentUpdateRead");
    post("readImMessage");
    EXPECT_EQ(homePoint(), nullptr);
    EXPECT_FALSE(shell->isReceivedImPush());
    EXPECT_FALSE(shell->hasIndexContentUpdate());
}

TEST_F(RootTabBarViewControllerTest, AGoneShellHearsNoMoreNotifications)
{
    // Every owner lets go, from the window to the outer navigation controller to the fixture, so
    // the expired weak pointer proves the shell is destroyed.
    window->setRootViewController(nullptr);
    outer.reset();
    std::weak_ptr<RootTabBarViewController> gone = shell;
    shell.reset();
    ASSERT_TRUE(gone.expired());
    // These posts must not reach the destroyed shell. The test has no expectations and passes if
    // they run without failing.
    post("newImMessage");
    post("IndexContentUpdateRead");
}

TEST_F(RootTabBarViewControllerTest, BadgeChangeTypes)
{
    struct Case {
        std::optional<std::string> before;
        long type;
        long value;
        std::optional<std::string> after;
    };
    // As the cases require, type 1 adds one, type 2 adds `value`, type 3 removes the badge and
    // type 4 sets it to `value`. A negative result leaves the badge alone and zero removes it; for
    // example, "3" with type 2 and -3 gives 0, so there is no badge.
    const Case cases[] = {
        {std::nullopt, 1, 0, "1"},   // increment from no badge
        {"3", 1, 0, "4"},
        {"3", 2, 2, "5"},
        {"3", 2, -5, "3"},           // negative result: unchanged
        {"3", 2, -3, std::nullopt},  // zero result: removed
        {"3", 3, 9, std::nullopt},   // remove whatever the value
        {"3", 4, 7, "7"},
        {"3", 4, 0, std::nullopt},
        {"3", 4, -1, "3"},
        {"3", 5, 7, "3"},            // unknown type
        {"3", 0, 7, "3"},
        {"new", 1, 0, "1"},          // a text without a number counts as 0
        {std::nullopt, 2, -2, std::nullopt},
    };
    // Every case works on the second tab's item. Its badge is set before each call, so the cases
    // do not depend on one another.
    auto item = tabRoot(1)->tabBarItem();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.value_or("none") << " type " << c.type << " value " << c.value);
        item->setBadgeValue(c.before);
        shell->setTarBarItemBadgeValue(1, c.type, c.value);
        EXPECT_EQ(item->badgeValue(), c.after);
    }
    // Other tabs are untouched, and a tab that does not exist is ignored.
    shell->setTarBarItemBadgeValue(3, 1, 0);
    // Index 3, one past the last tab, and index -1 are both out of range, and neither may touch
    // any item.
    shell->setTarBarItemBadgeValue(-1, 1, 0);
    EXPECT_FALSE(tabRoot(0)->tabBarItem()->badgeValue());
    EXPECT_FALSE(tabRoot(2)->tabBarItem()->badgeValue());
}

class TabBarPointBadgeTest : public ::testing::Test {
protected:
    static std::shared_ptr<UITabBar> bar(double width, double height, long items)
    {
        // A bare bar of the given size with `items` fresh items and no controller, so the point
        // helper is tested alone.
        auto tabBar = std::make_shared<UITabBar>(CGRectMake(0, 0, width, height));
        std::vector<std::shared_ptr<UITabBarItem>> list;
        for (long i = 0; i < items; ++i)
            list.push_back(std::make_shared<UITabBarItem>());
        tabBar->setItems(list);
        return tabBar;
    }
};

TEST_F(TabBarPointBadgeTest, PlacesThePointInSinglePrecision)
{
    struct Case {
        double width;
        double height;
        long items;
        long index;
        CGRect frame;
    };
    // The expected frames match x = bar width / items × (index + 0.6), with y 5 and a 10 by 10
    // size. For example, 125 × 0.6 = 75, 125 × 2.6 = 325 and 80 × 1.6 = 128, while 138 × 1.6 =
    // 220.8 is expected as 221.
    const Case cases[] = {
        {375, 49, 3, 0, CGRectMake(75, 5, 10, 10)},
        {375, 49, 3, 2, CGRectMake(325, 5, 10, 10)},  // 375 x 2.6 / 3 stays at 325
        {320, 49, 4, 1, CGRectMake(128, 5, 10, 10)},
        {414, 50, 3, 1, CGRectMake(221, 5, 10, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " item " << c.index << " of " << c.items);
        auto tabBar = bar(c.width, c.height, c.items);
        TabBarPointBadge::showPointBadgeOnItemIndex(*tabBar, c.index);
        UIView* point = TabBarPointBadge::getPointBadgeViewOnItemIndex(*tabBar, c.index);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->frame(), c.frame);
        // Each point is tagged 888 plus its item index.
        EXPECT_EQ(point->tag(), 888 + c.index);
        EXPECT_EQ(point->backgroundColor(), UIColor::redColor());
        EXPECT_EQ(point->layer().cornerRadius(), 5);
        EXPECT_EQ(point->superview(), tabBar.get());
    }
}

TEST_F(TabBarPointBadgeTest, APointIsMadeOnceAndKeepsItsFrame)
{
    auto tabBar = bar(375, 49, 3);
    // Hiding before any show must not create a view.
    TabBarPointBadge::hidePointBadgeOnItemIndex(*tabBar, 0);  // never shown: nothing to hide
    EXPECT_TRUE(tabBar->subviews().empty());

    TabBarPointBadge::showPointBadgeOnItemIndex(*tabBar, 0);
    TabBarPointBadge::hidePointBadgeOnItemIndex(*tabBar, 0);
    UIView* point = TabBarPointBadge::getPointBadgeViewOnItemIndex(*tabBar, 0);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(point->isHidden());

    // Widening the bar to 600 does not move the existing point: showing it again only unhides it,
    // so x stays at the 75 from the 375-wide layout.
    tabBar->setFrame(CGRectMake(0, 0, 600, 49));
    TabBarPointBadge::showPointBadgeOnItemIndex(*tabBar, 0);
    EXPECT_EQ(tabBar->subviews().size(), 1u);
    EXPECT_FALSE(point->isHidden());
    EXPECT_EQ(point->frame().origin.x, 75);

    // Each item has its own point.
    TabBarPointBadge::showPointBadgeOnItemIndex(*tabBar, 1);
    EXPECT_EQ(tabBar->subviews().size(), 2u);
    EXPECT_NE(TabBarPointBadge::getPointBadgeViewOnItemIndex(*tabBar, 1), point);
}

TEST_F(TabBarPointBadgeTest, ABarWithoutItemsGetsNoPoint)
{
    auto tabBar = bar(375, 49, 0);
    // With no items there is nothing to place a point over, so no subview is added.
    TabBarPointBadge::showPointBadgeOnItemIndex(*tabBar, 0);
    EXPECT_TRUE(tabBar->subviews().empty());
}

} // namespace
