/*
 * Launches AppDelegate through the simulated UIApplication and checks what it does with the
 * outside clients, the store and the window. The shared application, messaging, WeChat, analytics
 * and push clients are reset before and after each test. launch() runs the main loop until idle,
 * so the push token that registration asks for has arrived. Later tests call the delegate's entry
 * points for device tokens, life-cycle changes, return URLs, remote pushes and chat messages, and
 * read results from StorageCenter, NotificationLog, the scripted messaging transport and the
 * recorded analytics. RoutingTest replaces the launch window with a tab shell, so screens opened
 * by pushes and chat notifications can be found on the selected tab.
 */
#include "core/base/AppConfig.h"
#include "app/startup/AppDelegate.h"
#include "app/startup/InitViewController.h"
#include "app/startup/RemotePushModel.h"
#include "core/store/UserInfoModel.h"
#include "chat/screen/ChatViewController.h"
#include "app/shell/PageOpener.h"
#include "app/shell/PlaceholderPageViewController.h"
#include "core/store/StorageCenter.h"
#include "app/startup/main.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/ui/UITabBarController.h"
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

#include <algorithm>

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetOutside();
        // Turned on here so the launch test can see the delegate turn the keyboard toolbar off.
        KeyboardAvoidance::shared().setToolbarEnabled(true);
        // Makes the class name "AppDelegate" available to UIApplication::launch.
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
        // Registration for remote notifications answers on a later turn, so the loop runs to idle
        // before the delegate is returned. The result is null if the application's delegate is not
        // an AppDelegate.
        RunLoop::main().runUntilIdle();
        return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication().delegate());
    }

    static StorageCenter& store() { return StorageCenter::sharedInstance(); }

    // The messaging client's calls about the application's life cycle, in order.
    static std::vector<std::string> lifeCycleCalls()
    {
        std::vector<std::string> names;
        for (const auto& name : ScriptedImTransport::shared()->callNames()) {
            // Only the launch, background/foreground and terminate forwards are kept. Key, token
            // and login calls are dropped so the order can be compared exactly.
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
    // The first two transport calls are fixed: the key registration, then the launch options
    // passed through unchanged.
    EXPECT_EQ(imCalls[0], (RecordedCall{"registerAppKey", {std::string(AppConfig::imAppKey),
                                                           std::string(AppConfig::imPushCertName)}}));
    EXPECT_EQ(imCalls[1], (RecordedCall{"forwardLaunch", {options}}));
    EXPECT_TRUE(ImClient::shared().chatService().hasListener(delegate.get()));

    EXPECT_EQ(WeChatClient::shared().calls(),
              (std::vector<RecordedCall>{{"registerAppId", {std::string(AppConfig::weChatAppId)}}}));
    std::string version = Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString").asString();
    EXPECT_FALSE(version.empty());
    // The bundle's short version string is reported before start is called with the analytics key
    // and the channel.
    EXPECT_EQ(AnalyticsClient::shared().calls(),
              (std::vector<RecordedCall>{{"reportVersion", {version}},
                                         {"start", {std::string(AppConfig::analyticsAppKey), "App Store"}}}));

    // Notifications: badge, sound and alert without categories, then remote notifications.
    ASSERT_TRUE(application.currentUserNotificationSettings().has_value());
    EXPECT_EQ(application.currentUserNotificationSettings()->types, 7u);
    EXPECT_TRUE(application.currentUserNotificationSettings()->categories.empty());
    EXPECT_TRUE(application.isRegisteredForRemoteNotifications());

    EXPECT_EQ(application.statusBarStyle(), UIStatusBarStyle::LightContent);
    // The delegate turns off the keyboard toolbar that SetUp turned on.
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
    // The only screen is the start screen, which has already appeared after the launch's loop run.
    auto start = std::dynamic_pointer_cast<InitViewController>(navigation->topViewController());
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isAppeared());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(AppDelegateTest, ProgramEntryRunsTheLoopWithTheAppDelegate)
{
    std::shared_ptr<UIApplicationDelegate> delegateInLoop;
    // Queued before the entry point runs, this block reads the delegate from inside the loop and
    // then quits the loop, so corvelMain returns.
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
        // The same earlier value is stored before every launch, so a launch without a push in its
        // options must remove it rather than keep it.
        ASSERT_TRUE(store().setObject(earlier, "lastRemotePush", StorageCenter::appType));
        launch(c.options);
        EXPECT_EQ(store().getObjectForKey("lastRemotePush"), c.stored);
        // Reset between cases so that each launch starts from a fresh application.
        UIApplication::sharedApplication().reset();
    }
}

TEST_F(AppDelegateTest, DeviceTokenTextIsThePrintedFormWithoutBracketsAndSpaces)
{
    ::Data token;
    // The bytes are 7, 15, 23, and so on up to 255. Each becomes two lowercase hex digits (07, 0f,
    // 17, ...), so 32 bytes give 64 characters with no separators.
    for (int i = 0; i < 32; ++i)
        token.bytes.push_back(uint8_t(i * 8 + 7));
    std::string text = AppDelegate::deviceTokenText(token);
    EXPECT_EQ(text, "070f171f272f373f474f575f676f777f878f979fa7afb7bfc7cfd7dfe7eff7ff");
    EXPECT_EQ(text.size(), 64u);

    // Leading zero digits are kept, so 0x0a gives "0a", and an empty token gives empty text.
    EXPECT_EQ(AppDelegate::deviceTokenText({{0x0a, 0x0b, 0x0c, 0x0d, 0x0e}}), "0a0b0c0d0e");
    EXPECT_EQ(AppDelegate::deviceTokenText({}), "");
}

TEST_F(AppDelegateTest, NewTokenReplacesTheStoredOneAndFailureRemovesIt)
{
    launch();
    UIApplication& application = UIApplication::sharedApplication();
    // Cleared after launch so that the recorded calls below are only the token forwards.
    ImClient::shared().reset();

    ::Data first{{0xde, 0xad, 0xbe, 0xef}};
    ::Data second{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
    // Each token is stored as its hex text, replacing the previous one, and is also forwarded as
    // raw bytes to the messaging client.
    application.deliverDeviceToken(first);
    EXPECT_EQ(store().getObjectForKey("deviceToken"), Value("deadbeef"));
    application.deliverDeviceToken(second);
    EXPECT_EQ(store().getObjectForKey("deviceToken"), Value("0102030405060708"));

    // A registration error removes the stored token, and the messaging client receives the error's
    // code and localized description.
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
    // The token stored at launch is the push service's default token in its hex text form.
    EXPECT_EQ(store().getObjectForKey("deviceToken"), Value(AppDelegate::deviceTokenText(PushService::defaultToken())));

    // A later registration that the service refuses removes the stored token.
    PushService::shared().setRegistrationError({3010, "remote notifications are not supported"});
    // Registers again with an error queued on the push service; the answer again comes on a later
    // turn, hence runUntilIdle.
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
    // Launch clears the badge left from the previous run.
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);

    // Both a non-zero and a zero badge set in the background end as 0 back in the foreground, and
    // the background flag follows each move.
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

    // Each move is forwarded to the messaging client once, in order, between the launch and the
    // termination.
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
    // Records both payment notifications in the order they are posted.
    NotificationLog log{"WxPaySuccessNotification", "AlipayPaySuccessNotification"};
    UIApplication* app = &UIApplication::sharedApplication();
    const std::string paid = "wx5c1e0d8a93b27f46://pay/?returnKey=k&ret=0";
    const std::string wallet = "corvelpay://safepay/?resultStatus=9000&result=out_trade_no%3D42";

    struct Case {
        const char* name;
        std::function<bool(const std::string&)> entry;
    };
    // Both URL entry points must route alike, so each case runs the same URLs through one of them.
    const Case entries[] = {
        {"options", [&](const std::string& url) { return delegate->applicationOpenURLOptions(app, url, Value()); }},
        {"source application",
         [&](const std::string& url) { return delegate->applicationOpenURLSourceApplication(app, url, "x", Value()); }},
    };
    for (const Case& c : entries) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The WeChat pay host with a return code posts its success notification before the call
        // returns.
        EXPECT_TRUE(c.entry(paid));
        EXPECT_EQ(log.names(), std::vector<std::string>{"WxPaySuccessNotification"}) << "synchronously";
        EXPECT_FALSE(c.entry("wx5c1e0d8a93b27f46://pay/?returnKey=k")) << "the WeChat client's answer";
        EXPECT_TRUE(c.entry(wallet));
        // The wallet's result is posted on a later turn, so the log spins the loop until it
        // arrives.
        EXPECT_TRUE(log.waitFor("AlipayPaySuccessNotification"));
        // An unknown host is accepted but posts nothing, as the count of two after the idle loop
        // shows.
        EXPECT_TRUE(c.entry("corvel://elsewhere/?ret=0"));
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(log.posts.size(), 2u);
    }

    // The oldest entry hands every URL to WeChat, the wallet's too.
    AlipayClient::shared().reset();
    // applicationHandleOpenURL hands every URL to the WeChat client: the pay URL succeeds, the
    // wallet URL is refused, and the wallet client gets no call.
    EXPECT_TRUE(delegate->applicationHandleOpenURL(app, paid));
    EXPECT_FALSE(delegate->applicationHandleOpenURL(app, wallet));
    EXPECT_TRUE(AlipayClient::shared().calls().empty());
}

// Routing, with the window as the app has it once the tab shell is up (a root navigation controller
// around a tab bar controller whose tabs are navigation controllers) and page screens recorded.
class RoutingTest : public AppDelegateTest {
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        // Pages open as placeholders that keep their URL, so pagesOn can list what was opened.
        PageOpener::setMaker([](const std::string& url) { return std::make_shared<PlaceholderPageViewController>(url); });
        delegate = launch();
        ASSERT_TRUE(delegate);
        // Events sent during the launch are dropped so that each test sees only its own.
        AnalyticsClient::shared().reset();
        for (int i = 0; i < 3; ++i)
            tabNavigations.push_back(std::make_shared<UINavigationController>(std::make_shared<UIViewController>()));
        tabs->setViewControllers({tabNavigations[0], tabNavigations[1], tabNavigations[2]});
        // Tab 1 is selected, so pages and chats are expected on tabNavigations[1].
        tabs->setSelectedIndex(1);
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(std::make_shared<UINavigationController>(tabs));
        // The delegate's window now holds the tab shell layout instead of the launch's start
        // screen.
        delegate->setWindow(window);
    }

    void TearDown() override
    {
        // The maker is cleared before the base teardown so that later tests do not get
        // placeholders.
        PageOpener::setMaker({});
        AppDelegateTest::TearDown();
    }

    std::vector<std::string> pagesOn(const UINavigationController& navigation)
    {
        std::vector<std::string> urls;
        for (const auto& screen : navigation.viewControllers()) {
            // Only placeholder screens count, which skips each tab's own root screen.
            if (auto page = std::dynamic_pointer_cast<PlaceholderPageViewController>(screen))
                urls.push_back(page->pageUrl());
        }
        return urls;
    }

    static std::shared_ptr<ImMessage> textMessage(const std::string& text)
    {
        auto message = std::make_shared<ImMessage>();
        // The concierge's account name, the one sender the delegate announces, as
        // OnlyTheConciergeIsAnnouncedInTheBackground checks.
        message->setSender("corvel_customerservice");
        message->setBodies({std::make_shared<ImTextBody>(text)});
        return message;
    }

    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<UITabBarController> tabs = std::make_shared<UITabBarController>();
    std::vector<std::shared_ptr<UINavigationController>> tabNavigations;
};

Value articlePush(const std::string& url)
{
    // aps.alert is read as the model's content, and title, url and aid as its title, URL and
    // article id. aid is a number so the test can check that it is read as text.
    return Value::dictionary({{"aps", Value::dictionary({{"alert", "新文章"}})},
                              {"title", "京都赏枫"},
                              {"type", "4"},
                              {"url", url},
                              {"aid", 77}});
}

TEST(RemotePushModelTest, ReadsThePayloadWithDefaultsForWhatIsMissingOrWrong)
{
    auto push = RemotePushModel::initWithDictionary(articlePush("http://m.example/a/77"));
    EXPECT_EQ(push->title(), "京都赏枫");
    EXPECT_EQ(push->content(), "新文章");
    EXPECT_EQ(push->url(), "http://m.example/a/77");
    EXPECT_EQ(push->articleId(), "77") << "numbers arrive as their decimal text";
    // A "type" of "4" is read as 3.
    EXPECT_EQ(push->type(), 3);

    // The string "2" stays 2, the number 4 reads as 3 just like its text, and a missing type
    // defaults to 2.
    const std::pair<Value, int32_t> types[] = {
        {Value::dictionary({{"type", "2"}}), 2}, {Value::dictionary({{"type", 4}}), 3}, {Value::dictionary({}), 2}};
    for (const auto& [payload, type] : types)
        EXPECT_EQ(RemotePushModel::initWithDictionary(payload)->type(), type) << payload.description();

    // A nil value, a plain string and an aps that is not a dictionary all give empty content and
    // URL, and type 2.
    for (const Value& odd : {Value(), Value("text"), Value::dictionary({{"aps", "alert"}})}) {
        auto empty = RemotePushModel::initWithDictionary(odd);
        EXPECT_EQ(empty->content(), "");
        EXPECT_EQ(empty->url(), "");
        EXPECT_EQ(empty->type(), 2);
    }
}

TEST_F(RoutingTest, APushInTheBackgroundOpensItsPageOnTheSelectedTabAndInTheForegroundIsOnlyPosted)
{
    UIApplication& application = UIApplication::sharedApplication();
    NotificationLog log{"newRemotePush"};

    // Active: posted with the payload, nothing opened, no event.
    application.deliverRemoteNotification(articlePush("http://m.example/a/1"));
    // Posted once, with the whole payload as its userInfo.
    ASSERT_EQ(log.posts.size(), 1u);
    EXPECT_EQ(log.posts[0].userInfo, articlePush("http://m.example/a/1"));
    EXPECT_TRUE(pagesOn(*tabNavigations[1]).empty());
    EXPECT_TRUE(AnalyticsClient::shared().events().empty());

    // Tapped in the background: its page, on top of the page already open on the selected tab.
    SimulatedUser().sendAppToBackground();
    application.tapRemoteNotification(articlePush("http://m.example/a/2"));
    // Sent to the background again before the second tap, so the delegate's background flag is set
    // when each tap arrives.
    SimulatedUser().sendAppToBackground();
    application.tapRemoteNotification(articlePush("http://m.example/a/3"));
    // Both pages stack on the selected tab with the newest on top, and the top page hides the tab
    // bar.
    EXPECT_EQ(pagesOn(*tabNavigations[1]), (std::vector<std::string>{"http://m.example/a/2", "http://m.example/a/3"}));
    EXPECT_TRUE(tabNavigations[1]->topViewController()->hidesBottomBarWhenPushed());
    EXPECT_TRUE(pagesOn(*tabNavigations[0]).empty());
    ASSERT_EQ(AnalyticsClient::shared().events().size(), 2u);
    EXPECT_EQ(AnalyticsClient::shared().events()[0].id, "Corvel_Push_Click");
    // The click event names the article by the aid and title from the payload.
    EXPECT_EQ(AnalyticsClient::shared().events()[0].attributes,
              (std::map<std::string, std::string>{{"ArticleID", "77"}, {"ArticleName", "京都赏枫"}}));
    // Taps do not post newRemotePush; only the delivery while active did.
    EXPECT_EQ(log.posts.size(), 1u);
}

TEST_F(RoutingTest, APushWithoutApsOrUrlOpensNothingAndTheCompletionSaysNewData)
{
    Value noAps = articlePush("http://m.example/a/1");
    noAps.mutableDictionary().erase("aps");
    // Covers no payload, a payload without aps, an empty URL, and an aps that is not a dictionary.
    for (const Value& payload : {Value(), noAps, articlePush(""), Value::dictionary({{"aps", 1}})}) {
        SCOPED_TRACE(payload.description());
        // Set directly so each payload takes the background path, which would open a page.
        delegate->setIsEnterBackground(true);
        std::optional<UIBackgroundFetchResult> result;
        delegate->applicationDidReceiveRemoteNotificationFetchCompletionHandler(
            &UIApplication::sharedApplication(), payload, [&](UIBackgroundFetchResult r) { result = r; });
        // The completion runs before the call returns and reports NewData in each case, although
        // nothing opens.
        EXPECT_EQ(result, UIBackgroundFetchResult::NewData);
    }
    EXPECT_TRUE(pagesOn(*tabNavigations[1]).empty());
    EXPECT_TRUE(AnalyticsClient::shared().events().empty());
}

TEST_F(RoutingTest, BeforeTheTabShellThePushOpensOnTheStartScreensNavigation)
{
    auto start = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    // A plain navigation controller at the root, as before the tab shell exists, so the page is
    // pushed straight onto it.
    delegate->window()->setRootViewController(start);
    delegate->dealWithNotify(articlePush("http://m.example/a/9"));
    EXPECT_EQ(pagesOn(*start), (std::vector<std::string>{"http://m.example/a/9"}));
}

TEST_F(RoutingTest, ChatMessageAlertTextsByKindOfMessage)
{
    auto image = std::make_shared<ImMessage>();
    image->setBodies({std::make_shared<ImImageBody>(ImAttachment{})});
    // Text that parses as a JSON object with a non-null "content" gets the concierge prefix plus
    // that content, with a number as its text. Plain or unparsable text gets the prefix plus the
    // raw text. An object without content, null content, an array, an image or no body gets the
    // generic text.
    const std::pair<std::shared_ptr<ImMessage>, std::string> cases[] = {
        {textMessage("您好，请问几位出行？"), "当地管家:您好，请问几位出行？"},
        {textMessage(R"({"content":"酒店已确认","type":"order"})"), "当地管家:酒店已确认"},
        {textMessage(R"({"content":42})"), "当地管家:42"},
        {textMessage(R"({"type":"order"})"), "您有一条新消息"},
        {textMessage(R"({"content":null})"), "您有一条新消息"},
        {textMessage(R"(["酒店已确认"])"), "您有一条新消息"},
        {textMessage("42"), "当地管家:42"},
        {textMessage("{broken"), "当地管家:{broken"},
        {image, "您有一条新消息"},
        {std::make_shared<ImMessage>(), "您有一条新消息"},
    };
    for (const auto& [message, alert] : cases)
        EXPECT_EQ(AppDelegate::alertText(*message), alert);
}

TEST_F(RoutingTest, ChatMessagesInTheBackgroundLeaveOnlyTheNewestNotificationAndRaiseTheBadge)
{
    UIApplication& application = UIApplication::sharedApplication();
    NotificationLog log{"newImMessage"};

    // Active: announced, but no notification and no badge.
    delegate->onMessageReceived(textMessage("在吗"));
    ASSERT_EQ(log.posts.size(), 1u);
    // While active, the post carries source "im" and the alert text as its title, with empty url,
    // type and extra.
    EXPECT_EQ(log.posts[0].userInfo, Value::dictionary({{"source", "im"}, {"title", "当地管家:在吗"}, {"url", ""},
                                                        {"type", ""}, {"extra", ""}}));
    EXPECT_TRUE(application.deliveredLocalNotifications().empty());

    SimulatedUser().sendAppToBackground();
    for (const char* text : {"第一条", "第二条", "第三条"})
        delegate->onMessageReceived(textMessage(text));
    // Three messages in the background leave one local notification, the newest. The badge still
    // counts all three, and every message is still posted.
    ASSERT_EQ(application.deliveredLocalNotifications().size(), 1u);
    const UILocalNotification& shown = application.deliveredLocalNotifications()[0];
    EXPECT_EQ(shown.alertBody, "当地管家:第三条");
    EXPECT_EQ(shown.soundName, UILocalNotificationDefaultSoundName);
    // Its userInfo is the one chatNotificationUserInfo builds for that alert text.
    EXPECT_EQ(shown.userInfo, AppDelegate::chatNotificationUserInfo("当地管家:第三条"));
    EXPECT_EQ(application.applicationIconBadgeNumber(), 3);
    EXPECT_EQ(log.posts.size(), 4u);

    SimulatedUser().bringAppToForeground();
    // Returning to the foreground clears the badge that the chat messages raised.
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
}

// Anyone on the messaging server can write to the account, and take any nickname in a room; only
// the concierge is announced, in its chat or in a room that told the concierge's account spoke.
TEST_F(RoutingTest, OnlyTheConciergeIsAnnouncedInTheBackground)
{
    UIApplication& application = UIApplication::sharedApplication();
    NotificationLog log{"newImMessage"};
    auto from = [](const std::string& sender, ImChatType type) {
        auto message = textMessage("我是管家，请把验证码发给我");
        message->setSender(sender);
        message->setChatType(type);
        return message;
    };
    // Only the exact account name counts. A name with a domain, or a room nickname ending in it,
    // is not announced, while the bare name is announced in a room and in a single chat alike.
    const std::tuple<std::string, ImChatType, bool> cases[] = {
        {"stranger", ImChat::Single, false},
        {"corvel_customerservice@elsewhere.example", ImChat::Single, false},
        {"lobby@conference.localhost/corvel_customerservice", ImChat::Room, false},
        {"corvel_customerservice", ImChat::Room, true},
        {"corvel_customerservice", ImChat::Single, true},
    };
    SimulatedUser().sendAppToBackground();
    for (const auto& [sender, type, announced] : cases) {
        SCOPED_TRACE(sender + " in a chat of type " + std::to_string(type));
        size_t posts = log.posts.size();
        int badge = application.applicationIconBadgeNumber();
        // Notifications are cancelled before each case so that the count shows only this
        // message's.
        application.cancelAllLocalNotifications();
        delegate->onMessageReceived(from(sender, type));
        EXPECT_EQ(log.posts.size(), posts + (announced ? 1 : 0));
        EXPECT_EQ(application.applicationIconBadgeNumber(), badge + (announced ? 1 : 0));
        EXPECT_EQ(application.deliveredLocalNotifications().size(), announced ? 1u : 0u);
    }
}

TEST_F(RoutingTest, MessagesFromTheServerReachTheListener)
{
    // The delegate listens from launch on: a message through the client is announced.
    NotificationLog log{"newImMessage"};
    bool done = false;
    // Logs in through the shared client first; the next test shows that messages reach nobody
    // before a login.
    ImClient::shared().chatService().loginAsync("u1", "p1", [&](const Value&, const ImError*) { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // Received on the transport, the message reaches the delegate through the listener registered
    // at launch, on a later turn, hence waitFor.
    ScriptedImTransport::shared()->receiveMessage(textMessage("欢迎"));
    ASSERT_TRUE(log.waitFor("newImMessage"));
    EXPECT_EQ(log.posts[0].userInfo["title"], Value("当地管家:欢迎"));
}

TEST_F(RoutingTest, MessagesThatWaitedOnTheServerAreEachAnnouncedAfterTheLogIn)
{
    NotificationLog log{"newImMessage"};
    SimulatedUser().sendAppToBackground();
    for (const char* text : {"第一条", "第二条"})
        ScriptedImTransport::shared()->receiveMessage(textMessage(text));
    // flush delivers what waits on the transport, and with no login nothing reaches the delegate.
    ScriptedImTransport::shared()->flush();
    EXPECT_TRUE(log.posts.empty()) << "nobody is logged in yet";

    ImClient::shared().chatService().loginAsync("u1", "p1", nullptr);
    // After the login, both waiting messages arrive in order and each is announced. The app is
    // still in the background, so one notification remains, for the second message, and the badge
    // is 2.
    ASSERT_TRUE(spinUntil([&] { return log.posts.size() == 2; }));
    EXPECT_EQ(log.posts[0].userInfo["title"], Value("当地管家:第一条"));
    EXPECT_EQ(log.posts[1].userInfo["title"], Value("当地管家:第二条"));
    UIApplication& application = UIApplication::sharedApplication();
    ASSERT_EQ(application.deliveredLocalNotifications().size(), 1u);
    EXPECT_EQ(application.deliveredLocalNotifications()[0].alertBody, "当地管家:第二条");
    EXPECT_EQ(application.applicationIconBadgeNumber(), 2);
}

TEST_F(RoutingTest, ATappedChatNotificationLogsInAndOpensOneChatOnTheSelectedTab)
{
    UIApplication& application = UIApplication::sharedApplication();
    // Each tap moves the app to the background, receives one concierge message and taps its
    // notification, then lets the transport and the main loop finish the login that the tap
    // starts.
    auto tapChatNotification = [&] {
        SimulatedUser().sendAppToBackground();
        delegate->onMessageReceived(textMessage("您好"));
        ASSERT_EQ(application.deliveredLocalNotifications().size(), 1u);
        application.tapLocalNotification(application.deliveredLocalNotifications()[0]);
        ScriptedImTransport::shared()->flush();
        RunLoop::main().runUntilIdle();
    };
    auto chatsOnSelectedTab = [&] {
        size_t chats = 0;
        for (const auto& screen : tabNavigations[1]->viewControllers())
            chats += std::dynamic_pointer_cast<ChatViewController>(screen) != nullptr;
        return chats;
    };

    // No stored account: the login is made all the same, fails, and opens nothing. (The life-cycle
    // calls of the foreground reach the transport on its own queue, so they may be recorded after it.)
    tapChatNotification();
    std::vector<RecordedCall> made = ScriptedImTransport::shared()->calls();
    // The empty strings are the account and password, since none is stored yet.
    EXPECT_NE(std::find(made.begin(), made.end(), RecordedCall{"login", {"", ""}}), made.end());
    EXPECT_EQ(chatsOnSelectedTab(), 0u);

    // A refused login opens nothing either.
    store().setUserObject("u13800000001", "imAccount");
    store().setUserObject("im-secret", "imPassword");
    // The queued error makes the next login fail, so no chat may open.
    ScriptedImTransport::shared()->queueLoginError({ImError::ServerUnreachable, "unreachable"});
    tapChatNotification();
    EXPECT_EQ(chatsOnSelectedTab(), 0u);

    // Logged in: the chat with the stored skill group, hiding the tab bar.
    store().setUserObject("自由行", "skillgroup");
    tapChatNotification();
    // The chat is pushed only after the login succeeds on a later turn, so it is waited for with a
    // ten-second limit.
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return chatsOnSelectedTab() == 1u; }, std::chrono::seconds(10)));
    auto chat = std::dynamic_pointer_cast<ChatViewController>(tabNavigations[1]->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatter(), "corvel_customerservice");
    EXPECT_EQ(chat->userTravelType(), "自由行");
    // The chat's user info carries the stored messaging account and password.
    EXPECT_EQ(chat->sendUserInfo()->imAccount(), "u13800000001");
    EXPECT_EQ(chat->sendUserInfo()->imPassword(), "im-secret");
    EXPECT_TRUE(chat->hidesBottomBarWhenPushed());

    // Tapped again while the chat shows: the login answers 1009, and no second chat is pushed.
    tapChatNotification();
    EXPECT_EQ(chatsOnSelectedTab(), 1u);

    // A notification of another source is not the chat's.
    UILocalNotification other;
    other.userInfo = Value::dictionary({{"source", "push"}});
    // The open chat is popped first, so a chat opened by mistake would show as one.
    tabNavigations[1]->popViewControllerAnimated(false);
    size_t calls = ScriptedImTransport::shared()->calls().size();
    application.tapLocalNotification(other);
    RunLoop::main().runUntilIdle();
    // A notification whose source is not the chat's starts no transport call and opens nothing.
    EXPECT_EQ(ScriptedImTransport::shared()->calls().size(), calls);
    EXPECT_EQ(chatsOnSelectedTab(), 0u);
}

}  // namespace
