/*
 * Tests that the shared application creates its delegate from a name registered in SetUp, and that
 * the delegate's calls and the posted notifications come in the expected order for launch,
 * backgrounding, foregrounding, pushes, opened URLs, local notifications and the program entry.
 * LoggingDelegate and the notification observers write into the same shared event log, so each
 * test reads one interleaved sequence through takeLog. Each launch happens while the state is
 * still Inactive and is followed by becoming Active.
 */
#include "UiTestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/SimulatedUser.h"

namespace {

class LoggingDelegate : public UIApplicationDelegate {
public:
    explicit LoggingDelegate(std::shared_ptr<EventLog> log) : log_(std::move(log)) {}
    // Logs the url of any remote notification passed in the launch options, and the state at
    // launch. A launch without options logs an empty url, which gives "launch::inactive".
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const Value& options) override
    {
        log_->push_back("launch:" + options[UIApplicationLaunchOptionsRemoteNotificationKey]["url"].asString() +
                        (app->applicationState() == UIApplicationState::Inactive ? ":inactive" : ":active"));
        return true;
    }
    void applicationDidBecomeActive(UIApplication*) override { log_->push_back("didBecomeActive"); }
    void applicationWillResignActive(UIApplication*) override { log_->push_back("willResign"); }
    void applicationDidEnterBackground(UIApplication*) override { log_->push_back("didEnterBackground"); }
    void applicationWillEnterForeground(UIApplication*) override { log_->push_back("willEnterForeground"); }
    void applicationWillTerminate(UIApplication*) override { log_->push_back("willTerminate"); }
    // The state suffix separates a push that was tapped while the app was waking ("inactive") from
    // one that arrived while it was running ("active").
    void applicationDidReceiveRemoteNotification(UIApplication* app, const Value& payload) override
    {
        log_->push_back("push:" + payload["url"].asString() +
                        (app->applicationState() == UIApplicationState::Inactive ? ":inactive" : ":active"));
    }
    bool applicationHandleOpenURL(UIApplication*, const std::string& url) override
    {
        log_->push_back("open:" + url);
        return true;
    }

private:
    std::shared_ptr<EventLog> log_;
};

class ApplicationTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The lambdas capture a copy of the shared pointer rather than this, so the log they write
        // to lives as long as they do.
        auto shared = log;
        UIApplication::registerDelegateClass("LoggingDelegate", [shared] { return std::make_shared<LoggingDelegate>(shared); });
        // Each of the four lifecycle notifications adds a "posted …" entry, so the tests can check
        // that the delegate call comes before the notification.
        for (const auto* name : {&UIApplicationDidBecomeActiveNotification, &UIApplicationWillResignActiveNotification,
                                 &UIApplicationDidEnterBackgroundNotification,
                                 &UIApplicationWillEnterForegroundNotification}) {
            NotificationCenter::defaultCenter().addObserver(observer, *name, [shared](const Notification& n) {
                // Drops a 13-character prefix and a 12-character suffix, the lengths of
                // "UIApplication" and "Notification", so the entry reads e.g. "posted
                // DidBecomeActive".
                shared->push_back("posted " + n.name.substr(13, n.name.size() - 13 - 12));
            });
        }
    }

    UIApplication& app = UIApplication::sharedApplication();
    // Used only as the observer value handed to addObserver.
    std::shared_ptr<int> observer = std::make_shared<int>();
};

} // namespace

TEST_F(ApplicationTest, LaunchCreatesTheDelegateByNameAndBecomesActive)
{
    Value push = Value::dictionary({{"url", "http://m.example/a"}});
    ASSERT_TRUE(app.launch("LoggingDelegate", Value::dictionary({{UIApplicationLaunchOptionsRemoteNotificationKey, push}})));
    EXPECT_EQ(takeLog(), (EventLog{"launch:http://m.example/a:inactive", "didBecomeActive", "posted DidBecomeActive"}));
    EXPECT_EQ(app.applicationState(), UIApplicationState::Active);
    // A name that no registered factory matches makes launch return false.
    EXPECT_FALSE(app.launch("NoSuchDelegate"));
}

TEST_F(ApplicationTest, BackgroundAndForegroundFollowTheSystemsOrder)
{
    ASSERT_TRUE(app.launch("LoggingDelegate"));
    takeLog();
    SimulatedUser user;
    user.sendAppToBackground();
    EXPECT_EQ(app.applicationState(), UIApplicationState::Background);
    EXPECT_EQ(takeLog(), (EventLog{"willResign", "posted WillResignActive", "didEnterBackground",
                                   "posted DidEnterBackground"}));
    // The app is already in the background, so a second request logs nothing.
    user.sendAppToBackground();
    EXPECT_TRUE(log->empty());

    user.bringAppToForeground();
    EXPECT_EQ(takeLog(), (EventLog{"willEnterForeground", "posted WillEnterForeground", "didBecomeActive",
                                   "posted DidBecomeActive"}));
    // From the active state, terminating logs only willTerminate, with no resign or background
    // steps before it.
    app.terminate();
    EXPECT_EQ(takeLog(), (EventLog{"willTerminate"}));
}

TEST_F(ApplicationTest, ATappedPushReachesTheDelegateWhileStillInactive)
{
    ASSERT_TRUE(app.launch("LoggingDelegate"));
    app.enterBackground();
    takeLog();
    // A tap from the background brings the app forward and delivers the push before
    // didBecomeActive, while the state still reads Inactive.
    app.tapRemoteNotification(Value::dictionary({{"url", "u"}}));
    EXPECT_EQ(takeLog(), (EventLog{"willEnterForeground", "posted WillEnterForeground", "push:u:inactive",
                                   "didBecomeActive", "posted DidBecomeActive"}));
    app.deliverRemoteNotification(Value::dictionary({{"url", "v"}}));
    EXPECT_EQ(takeLog(), (EventLog{"push:v:active"}));
}

TEST_F(ApplicationTest, OpenedUrlsAreRecordedAndAnswered)
{
    // No delegate has been launched yet. Before setURLAnswer, an address with a scheme is answered
    // true, and an empty string or one without a scheme is answered false.
    EXPECT_TRUE(app.openURL("https://m.example/pkg"));
    EXPECT_FALSE(app.openURL(""));
    EXPECT_FALSE(app.openURL("no scheme here"));
    app.setURLAnswer([](const std::string& url) { return url.starts_with("weixin:"); });
    EXPECT_FALSE(app.openURL("https://m.example/pkg"));
    EXPECT_TRUE(app.openURL("weixin://app"));
    // All five calls are recorded, including the three answered false.
    EXPECT_EQ(app.openedURLs().size(), 5u);

    ASSERT_TRUE(app.launch("LoggingDelegate"));
    takeLog();
    // The delegate receives only the url, and its true answer is returned. The source application
    // argument does not appear in the log.
    EXPECT_TRUE(app.deliverOpenURL("corvel://pay?x=1", "com.tencent.xin"));
    EXPECT_EQ(takeLog(), (EventLog{"open:corvel://pay?x=1"}));
}

TEST_F(ApplicationTest, LocalNotificationsWithoutDateShowAtOnceOrWaitInTheList)
{
    ASSERT_TRUE(app.launch("LoggingDelegate"));
    app.enterBackground();
    UILocalNotification note;
    note.alertBody = "当地管家:你好";
    note.soundName = UILocalNotificationDefaultSoundName;
    // A notification without a fire date goes straight to the delivered list and never waits in
    // the scheduled one.
    app.scheduleLocalNotification(note);
    ASSERT_EQ(app.deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(app.deliveredLocalNotifications()[0].alertBody, "当地管家:你好");

    UILocalNotification now = note;
    now.fireDate = Clock::now();
    app.scheduleLocalNotification(now);
    EXPECT_EQ(app.deliveredLocalNotifications().size(), 2u) << "a fire date that has come shows at once";

    UILocalNotification later = note;
    later.fireDate = Clock::now() + 3600;
    app.scheduleLocalNotification(later);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 1u);
    // Clears both the scheduled and the delivered lists.
    app.cancelAllLocalNotifications();
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());
    EXPECT_TRUE(app.deliveredLocalNotifications().empty());
}

TEST_F(ApplicationTest, TheProgramsEntryLaunchesByNameAndRunsTheLoopUntilQuit)
{
    // Posted before the loop starts, so UIApplicationMain's run loop ends after one pass and the
    // call returns.
    MainQueue::post([] { RunLoop::main().quit(); });
    EXPECT_EQ(UIApplicationMain(0, nullptr, "", "LoggingDelegate"), 0);
    EXPECT_EQ(takeLog().front(), "launch::inactive");
    // An unknown delegate name makes the entry point return 1.
    EXPECT_EQ(UIApplicationMain(0, nullptr, "", "NoSuchDelegate"), 1);
}
