/*
 * Drives the full application launch through the registered AppDelegate and checks the start
 * screen it puts into the window. A first launch shows the welcome pages, waits for the online
 * check to store its day, and hands over to the tab shell when the skip title is tapped. A restart
 * over the same data folder on the same day must reach the tab shell without a second check
 * request. The fixture resets the shared application, IM and analytics singletons before and after
 * each test, so one launch leaves nothing behind for the next.
 */
#include "app/startup/AppDelegate.h"
#include "app/startup/InitViewController.h"
#include "app/shell/RootTabBarViewController.h"
#include "core/store/StorageCenter.h"
#include "platform/im/ImClient.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "service/TravelService.h"
#include "support/LocalAppApi.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

// The start screen as the application's launch puts it into the window. The check goes over HTTP
// (the worker thread), hence "Thread" in the name.
class AppStartThreadTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        resetOutside();
        AppDelegate::registerClass();
    }

    void TearDown() override
    {
        resetOutside();
        ManualClockTest::TearDown();
    }

    static void resetOutside()
    {
        UIApplication::sharedApplication().reset();
        ImClient::shared().reset();
        AnalyticsClient::shared().reset();
    }

    // The launch's delegate owns the window, so this only works after launch() has succeeded.
    static UIWindow* window() { return UIApplication::sharedApplication().delegate()->window().get(); }

    static UIViewController* rootScreen()
    {
        // The launch wraps the start screen in a navigation controller, and front() is its root
        // controller; any other window root gives null.
        auto* navigation = dynamic_cast<UINavigationController*>(window()->rootViewController().get());
        return navigation ? navigation->viewControllers().front().get() : nullptr;
    }

    // Counts requests the local server received on the online-check path, so a second check on
    // restart would show up as 2.
    size_t checks()
    {
        size_t count = 0;
        for (const auto& received : api.server().received())
            count += received.path == TravelService::checkOnlinePath;
        return count;
    }

    TempDataFolder dataFolder;
    LocalAppApi api;
    TravelService service{api.server()};
};

TEST_F(AppStartThreadTest, FirstLaunchWelcomesThenASameDayRestartGoesStraightToTheTabs)
{
    ASSERT_TRUE(UIApplication::sharedApplication().launch("AppDelegate"));
    auto* start = dynamic_cast<InitViewController*>(rootScreen());
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->scrollView(), nullptr);
    // The day is stored when the check answers; waiting for it makes the restart below a same-day
    // restart with a check already on record.
    ASSERT_TRUE(spinUntil([&] { return StorageCenter::sharedInstance().getObjectForKey("lastCheckOnlineDate").isString(); }));
    // Lays out the buttons so the simulated tap can find the skip title within the window.
    window()->layoutIfNeeded();
    ASSERT_TRUE(SimulatedUser().tapText("跳过"));
    EXPECT_NE(dynamic_cast<RootTabBarViewController*>(rootScreen()), nullptr);

    // The window takes the start screen in while the launch makes it visible: the hand-over must
    // wait for that to finish.
    resetOutside();
    // Restarts over the same data folder, so the second launch reads back the welcome version and
    // check day stored by the first.
    dataFolder.restart();
    ASSERT_TRUE(UIApplication::sharedApplication().launch("AppDelegate"));
    ASSERT_TRUE(spinUntil([&] { return dynamic_cast<RootTabBarViewController*>(rootScreen()) != nullptr; }));
    EXPECT_TRUE(rootScreen()->isAppeared());
    // One check across both launches: the same-day launch-image start makes none.
    EXPECT_EQ(checks(), 1u);
}

} // namespace
