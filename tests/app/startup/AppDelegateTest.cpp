#include "app/base/AppConfig.h"
#include "app/startup/AppDelegate.h"
#include "app/startup/InitViewController.h"
#include "app/store/StorageCenter.h"
#include "app/startup/main.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/sdk/AlipayClient.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/sdk/PushService.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/KeyboardAvoidance.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "support/NotificationLog.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetOutside();
        KeyboardAvoidance::shared().setToolbarEnabled(true);
        AppDelegate::registerClass();
    }

    void TearDown() override
    {
        UIApplication::sharedApplication().reset();
        RunLoop::main().runUntilIdle();
        resetOutside();
    }

    static void resetOutside()
    {
        UIApplication::sharedApplication().reset();
        ImClient::shared().reset();
        WeChatClient::shared().reset();
        AnalyticsClient::shared().reset();
        PushService::shared().reset();
    }

    // Launches as the system does and lets the answers of the launch (the push token) arrive.
    std::shared_ptr<AppDelegate> launch(const Value& options = Value())
    {
        EXPECT_TRUE(UIApplication::sharedApplication().launch("AppDelegate", options));
        RunLoop::main().runUntilIdle();
        return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication().delegate());
    }

    static StorageCenter& store() { return StorageCenter::sharedInstance(); }

    // The messaging client's calls about the application's life cycle, in order.
    static std::vector<std::string> lifeCycleCalls()
    {
        std::vector<std::string> names;
        for (const auto& name : ScriptedImTransport::shared()->callNames()) {
            if (name == "forwardLaunch" || name.starts_with("forwardEnter") || name == "forwardTerminate")
                names.push_back(name);
        }
        return names;
    }

    TempDataFolder dataFolder;
};

TEST_F(AppDelegateTest, LaunchRegistersWithEveryOutsideClientAndShowsTheStartScreen)
{
    Value options = Value::dictionary({{"UIApplicationLaunchOptionsSourceApplicationKey", "com.apple.springboard"}});
    auto delegate = launch(options);
    ASSERT_TRUE(delegate);
    UIApplication& application = UIApplication::sharedApplication();

    // The messaging client: keys, the launch options, then this delegate as its chat listener.
    auto imCalls = ScriptedImTransport::shared()->calls();
    ASSERT_GE(imCalls.size(), 2u);
    EXPECT_EQ(imCalls[0], (RecordedCall{"registerAppKey", {std::string(AppConfig::imAppKey),
                                                           std::string(AppConfig::imPushCertName)}}));
    EXPECT_EQ(imCalls[1], (RecordedCall{"forwardLaunch", {options}}));
    EXPECT_TRUE(ImClient::shared().chatService().hasListener(delegate.get()));

    EXPECT_EQ(WeChatClient::shared().calls(),
              (std::vector<RecordedCall>{{"registerAppId", {std::string(AppConfig::weChatAppId)}}}));
    std::string version = Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString").asString();
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(AnalyticsClient::shared().calls(),
              (std::vector<RecordedCall>{{"reportVersion", {version}},
                                         {"start", {std::string(AppConfig::analyticsAppKey), "App Store"}}}));

    // Notifications: badge, sound and alert without categories, then remote notifications.
    ASSERT_TRUE(application.currentUserNotificationSettings().has_value());
    EXPECT_EQ(application.currentUserNotificationSettings()->types, 7u);
    EXPECT_TRUE(application.currentUserNotificationSettings()->categories.empty());
    EXPECT_TRUE(application.isRegisteredForRemoteNotifications());

    EXPECT_EQ(application.statusBarStyle(), UIStatusBarStyle::LightContent);
    EXPECT_FALSE(KeyboardAvoidance::shared().isToolbarEnabled());
    EXPECT_FALSE(delegate->isEnterBackground());

    // A white, key window over the screen with the start screen inside a navigation controller.
    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->frame(), UIScreen::mainScreen().bounds());
    EXPECT_EQ(window->backgroundColor(), UIColor::whiteColor());
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
    ASSERT_TRUE(navigation);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    auto start = std::dynamic_pointer_cast<InitViewController>(navigation->topViewController());
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isAppeared());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(AppDelegateTest, ProgramEntryRunsTheLoopWithTheAppDelegate)
{
    std::shared_ptr<UIApplicationDelegate> delegateInLoop;
    MainQueue::post([&] {
        delegateInLoop = UIApplication::sharedApplication().delegate();
        RunLoop::main().quit();
    });
    char name[] = "corvel";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(corvelMain(1, argv), 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<AppDelegate>(delegateInLoop));
}

TEST_F(AppDelegateTest, LaunchStoresOnlyThePushThatLaunchedTheApp)
{
    Value earlier = Value::dictionary({{"url", "http://example.com/old"}});
    Value payload = Value::dictionary({{"aps", Value::dictionary({{"alert", "新文章"}})},
                                       {"type", "4"},
                                       {"url", "http://example.com/a/7"}});
    struct Case {
        const char* name;
        Value options;
        Value stored;
    };
    const Case cases[] = {
        {"plain launch", Value(), Value()},
        {"options without a push", Value::dictionary({{"UIApplicationLaunchOptionsURLKey", "wx://x"}}), Value()},
        {"launch from a push", Value::dictionary({{UIApplicationLaunchOptionsRemoteNotificationKey, payload}}), payload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store().setObject(earlier, "lastRemotePush", StorageCenter::appType));
        launch(c.options);
        EXPECT_EQ(store().getObjectForKey("lastRemotePush"), c.stored);
        UIApplication::sharedApplication().reset();
    }
}

TEST_F(AppDelegateTest, DeviceTokenTextIsThePrintedFormWithoutBracketsAndSpaces)
{
    ::Data token;
    for (int i = 0; i < 32; ++i)
        token.bytes.push_back(uint8_t(i * 8 + 7));
    std::string text = AppDelegate::deviceTokenText(token);
    EXPECT_EQ(text, "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff");
    EXPECT_EQ(text.size(), 64u);

    EXPECT_EQ(AppDelegate::deviceTokenText({{0x0a, 0x0b, 0x0c, 0x0d, 0x0e}}), "0a0b0c0d0e");
    EXPECT_EQ(AppDelegate::deviceTokenText({}), "");
}

TEST_F(AppDelegateTest, NewTokenReplacesTheStoredOneAndFailureRemovesIt)
{
    launch();
    UIApplication& application = UIApplication::sharedApplication();
    ImClient::shared().reset();

    ::Data first{{0xde, 0xad, 0xbe, 0xef}};
    ::Data second{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
    application.deliverDeviceToken(first);
    EXPECT_EQ(store().getObjectForKey("deviceToken"), Value("deadbeef"));
    application.deliverDeviceToken(second);
    EXPECT_EQ(store().getObjectForKey("deviceToken"), Value("0102030405060708"));

    application.deliverRegistrationError({"NSCocoaErrorDomain", 3010, Value::dictionary({{"NSLocalizedDescription", "no network"}})});
    EXPECT_TRUE(store().getObjectForKey("deviceToken").isNil());

    EXPECT_EQ(ScriptedImTransport::shared()->calls(),
              (std::vector<RecordedCall>{{"forwardPushToken", {first}},
                                         {"forwardPushToken", {second}},
                                         {"forwardPushTokenError", {3010, "no network"}}}));
}

TEST_F(AppDelegateTest, LaunchRegistrationAnswerFromThePushServiceReachesTheStore)
{
    // The launch registers for pushes; the push service answers on a later turn with its token.
    launch();
    EXPECT_EQ(store().getObjectForKey("deviceToken"), Value(AppDelegate::deviceTokenText(PushService::defaultToken())));

    // A later registration that the service refuses removes the stored token.
    PushService::shared().setRegistrationError({3010, "remote notifications are not supported"});
    UIApplication::sharedApplication().registerForRemoteNotifications();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(store().getObjectForKey("deviceToken").isNil());
}

TEST_F(AppDelegateTest, LifeCycleKeepsTheFlagResetsTheBadgeAndTellsTheMessagingClient)
{
    UIApplication& application = UIApplication::sharedApplication();
    application.setApplicationIconBadgeNumber(4);  // left from the last run
    auto delegate = launch();
    SimulatedUser user;
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);

    for (long badge : {3L, 0L}) {
        SCOPED_TRACE(badge);
        user.sendAppToBackground();
        EXPECT_TRUE(delegate->isEnterBackground());
        application.setApplicationIconBadgeNumber(badge);
        user.bringAppToForeground();
        EXPECT_FALSE(delegate->isEnterBackground());
        EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    }
    application.terminate();

    EXPECT_EQ(lifeCycleCalls(),
              (std::vector<std::string>{"forwardLaunch", "forwardEnterBackground", "forwardEnterForeground",
                                        "forwardEnterBackground", "forwardEnterForeground", "forwardTerminate"}));
}

TEST_F(AppDelegateTest, ReturnUrlsReachTheWeChatAndWalletHandlersByHost)
{
    auto delegate = launch();
    ASSERT_NE(delegate, nullptr);
    AlipayClient::shared().reset();
    store().setUserObject("30007", "lastPayOid");
    NotificationLog log{"WxPaySuccessNotification", "AlipayPaySuccessNotification"};
    UIApplication* app = &UIApplication::sharedApplication();
    const std::string paid = "wx5c1e0d8a93b27f46://pay/?returnKey=k&ret=0";
    const std::string wallet = "corvelpay://safepay/?resultStatus=9000&result=out_trade_no%3D42";

    struct Case {
        const char* name;
        std::function<bool(const std::string&)> entry;
    };
    const Case entries[] = {
        {"options", [&](const std::string& url) { return delegate->applicationOpenURLOptions(app, url, Value()); }},
        {"source application",
         [&](const std::string& url) { return delegate->applicationOpenURLSourceApplication(app, url, "x", Value()); }},
    };
    for (const Case& c : entries) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_TRUE(c.entry(paid));
        EXPECT_EQ(log.names(), std::vector<std::string>{"WxPaySuccessNotification"}) << "synchronously";
        EXPECT_FALSE(c.entry("wx5c1e0d8a93b27f46://pay/?returnKey=k")) << "the WeChat client's answer";
        EXPECT_TRUE(c.entry(wallet));
        EXPECT_TRUE(log.waitFor("AlipayPaySuccessNotification"));
        EXPECT_TRUE(c.entry("corvel://elsewhere/?ret=0"));
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(log.posts.size(), 2u);
    }

    // The oldest entry hands every URL to WeChat, the wallet's too.
    AlipayClient::shared().reset();
    EXPECT_TRUE(delegate->applicationHandleOpenURL(app, paid));
    EXPECT_FALSE(delegate->applicationHandleOpenURL(app, wallet));
    EXPECT_TRUE(AlipayClient::shared().calls().empty());
}

}  // namespace
