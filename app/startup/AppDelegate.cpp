/*
 * Launch runs the registrations in order and ends by storing the push that launched the app; after
 * that, the methods are entry points that the application and the chat service call. Pushes, chat
 * messages and tapped local notifications all meet in routingNavigationController, which finds the
 * navigation controller of the selected tab, or the start screen's before the tab shell replaces
 * it. The in-background flag is set on entering the background and cleared at launch and on
 * becoming active. It decides whether a push opens its page at once, and whether a chat message
 * also gets a local notification and a step on the icon badge. The store holds the push token, the
 * launch push and the messaging account used for the login after a tap.
 */
#include "app/startup/AppDelegate.h"

#include "core/base/AppConfig.h"
#include "app/shell/PageOpener.h"
#include "platform/ui/UITabBarController.h"
#include "app/startup/RemotePushModel.h"
#include "core/store/UserInfoModel.h"
#include "chat/screen/ChatViewController.h"
#include "chat/screen/SkillGroupModel.h"
#include "chat/voice/ChatDeviceManager.h"
#include "app/startup/InitViewController.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/media/UIImagePickerController.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/sdk/AlipayClient.h"
#include "platform/sdk/AnalyticsConfig.h"
#include "platform/sdk/ReturnUrl.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/KeyboardAvoidance.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "web/AlipayHandle.h"
#include "core/share/SharelinkManager.h"

namespace {

// Store keys and notification names are matched by their text, so each must stay equal to the
// string its readers use.
const char* const kDeviceTokenKey = "deviceToken";
const char* const kLastRemotePushKey = "lastRemotePush";
const char* const kNewRemotePushNotification = "newRemotePush";
const char* const kNewImMessageNotification = "newImMessage";
const char* const kImAccountKey = "imAccount";
const char* const kImPasswordKey = "imPassword";
// Kept as a std::string so that alertText can join it to the message text with +.
const std::string kConciergeAlertPrefix = "当地管家:";
const char* const kOtherMessageAlert = "您有一条新消息";

} // namespace

void AppDelegate::registerClass()
{
    // The application makes the delegate from this factory by the name "AppDelegate". Being made
    // with std::make_shared is what lets sharedAs hand out weak pointers later, to the chat
    // service and to the login callback.
    UIApplication::registerDelegateClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
}

// Launch

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* application, const Value& launchOptions)
{
    // Cleared here as well as on becoming active, so that pushes and messages arriving during
    // launch take the foreground path: posted only, not routed or notified locally.
    isEnterBackground_ = false;
    registerUserNotification(application);
    application->setStatusBarStyle(UIStatusBarStyle::LightContent);
    // Relies on the delegate already being held by a shared pointer, because registerImClient uses
    // sharedAs to register itself as a weak listener.
    registerImClient(application, launchOptions);
    WeChatClient::shared().registerAppId(std::string(AppConfig::weChatAppId));
    startAnalytics();
    // The window starts on the start screen inside a navigation controller, the form of root that
    // routingNavigationController expects.
    makeWindow();
    KeyboardAvoidance::shared().setToolbarEnabled(false);
    // A movie being sent when the app was killed left its copies behind.
    UIImagePickerController::removeLeftoverCopies();
    // So did a recording cut off, or one whose file a full disk kept from becoming a message.
    ChatDeviceManager::removeLeftoverRecordings();
    storeLaunchPush(launchOptions);
    return true;
}

void AppDelegate::registerUserNotification(UIApplication* application)
{
    // The badge permission is what lets onMessageReceived raise the icon count; no notification
    // categories are given.
    application->registerUserNotificationSettings(
        {UIUserNotificationTypeBadge | UIUserNotificationTypeSound | UIUserNotificationTypeAlert, {}});
    application->registerForRemoteNotifications();
}

void AppDelegate::registerImClient(UIApplication*, const Value& launchOptions)
{
    ImClient& client = ImClient::shared();
    client.registerAppKey(std::string(AppConfig::imAppKey), std::string(AppConfig::imPushCertName));
    client.forwardLaunch(launchOptions);
    // The chat service holds the delegate weakly, so no explicit removal is needed when the
    // delegate goes.
    client.chatService().addListener(std::weak_ptr<ImChatListener>(sharedAs<AppDelegate>()));
    // The concierge account is the only contact set.
    client.chatService().setContacts({std::string(AppConfig::conciergeAccount)});
}

void AppDelegate::startAnalytics()
{
    AnalyticsConfig& config = AnalyticsConfig::shared();
    config.setApplicationKey(std::string(AppConfig::analyticsAppKey));
    config.setDistributionChannel(std::string(AppConfig::analyticsChannel));
    AnalyticsClient& analytics = AnalyticsClient::shared();
    // The version is reported before start is called with the finished configuration.
    analytics.reportVersion(Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString").asString());
    analytics.start(config);
}

void AppDelegate::makeWindow()
{
    window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window_->setBackgroundColor(UIColor::whiteColor());
    window_->setRootViewController(std::make_shared<UINavigationController>(std::make_shared<InitViewController>()));
    window_->makeKeyAndVisible();
}

void AppDelegate::storeLaunchPush(const Value& launchOptions)
{
    // Removed first, so that the push of an earlier launch is never handled again.
    StorageCenter& store = StorageCenter::sharedInstance();
    store.removeObjectForKey(kLastRemotePushKey);
    // Nil when the launch did not come from a remote notification; then nothing is stored and the
    // key stays removed.
    const Value& payload = launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey];
    if (!payload.isNil())
        store.setObject(payload, kLastRemotePushKey, StorageCenter::appType);
}

// Push token

std::string AppDelegate::deviceTokenText(const ::Data& token)
{
    // Example: the token prints as "<0a0b0c0d 0e0f1011>"; dropping the first and last characters
    // and every space gives "0a0b0c0d0e0f1011".
    std::string printed = Value(token).description();
    // A printed form shorter than two characters has no brackets to strip, so the empty text is
    // returned rather than letting size() - 2 wrap around.
    if (printed.size() < 2)
        return {};
    std::string text = printed.substr(1, printed.size() - 2);
    std::erase(text, ' ');
    return text;
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication*, const ::Data& token)
{
    // The text form is stored under "deviceToken"; the messaging client gets the raw bytes.
    StorageCenter::sharedInstance().setObject(deviceTokenText(token), kDeviceTokenKey, StorageCenter::appType);
    ImClient::shared().forwardPushToken(token);
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication*, const NSError& error)
{
    // A failed registration removes any earlier token, so no stale one stays stored; the messaging
    // client gets the error's code and text.
    StorageCenter::sharedInstance().removeObjectForKey(kDeviceTokenKey);
    ImClient::shared().forwardPushTokenError({static_cast<int>(error.code), error.localizedDescription()});
}

// Life cycle

// Return URLs

bool AppDelegate::applicationHandleOpenURL(UIApplication*, const std::string& url)
{
    return WeChatClient::shared().handleReturnUrl(url, &SharelinkManager::sharedManager());
}

bool AppDelegate::applicationOpenURLSourceApplication(UIApplication*, const std::string& url, const std::string&,
                                                      const Value&)
{
    // Both open-URL entry points share one router, so a return URL is handled the same way on
    // either path.
    return routeReturnUrl(url);
}

bool AppDelegate::applicationOpenURLOptions(UIApplication*, const std::string& url, const Value&)
{
    return routeReturnUrl(url);
}

bool AppDelegate::routeReturnUrl(const std::string& url)
{
    // An unparsable URL gives an empty host, which matches no case and ends up accepted.
    std::optional<ReturnUrl> parsed = ReturnUrl::parse(url);
    std::string host = parsed ? parsed->host : std::string();
    if (host == "safepay") {
        // A "safepay" URL goes to both the payment handler and the auth handler; only the payment
        // result is passed on, to AlipayHandle.
        AlipayClient::shared().handlePaymentReturn(url, [](const Value& result) { AlipayHandle::checkCallback(result); });
        AlipayClient::shared().handleAuthReturn(url, [](const Value&) {});
        return true;
    }
    if (host == "pay" || host == "platformid=wechat" || host == "oauth")
        return WeChatClient::shared().handleReturnUrl(url, &SharelinkManager::sharedManager());
    // Unknown hosts still answer true, so the application treats the URL as handled.
    return true;
}

void AppDelegate::applicationDidEnterBackground(UIApplication*)
{
    // From here on, every push or chat message takes the background path until the app is active
    // again.
    isEnterBackground_ = true;
    ImClient::shared().forwardEnterBackground();
}

void AppDelegate::applicationWillEnterForeground(UIApplication*)
{
    ImClient::shared().forwardEnterForeground();
}

void AppDelegate::applicationWillTerminate(UIApplication*)
{
    ImClient::shared().forwardTerminate();
}

void AppDelegate::applicationDidBecomeActive(UIApplication* application)
{
    // Becoming active clears the icon badge that background chat messages raised, and ends the
    // background path.
    application->setApplicationIconBadgeNumber(0);
    isEnterBackground_ = false;
}

// Pushes

void AppDelegate::applicationDidReceiveRemoteNotificationFetchCompletionHandler(
    UIApplication*, const Value& userInfo, std::function<void(UIBackgroundFetchResult)> completion)
{
    // The completion runs first, before any handling, and always reports NewData; a null
    // completion is skipped.
    if (completion)
        completion(UIBackgroundFetchResult::NewData);
    // In the background the push is routed at once; while the app is active, only observers of
    // "newRemotePush" see it, with the payload as the user info.
    if (isEnterBackground_) {
        dealWithNotify(userInfo);
        return;
    }
    NotificationCenter::defaultCenter().post(kNewRemotePushNotification, nullptr, userInfo);
}

void AppDelegate::dealWithNotify(const Value& userInfo)
{
    // The model is built before the checks. A payload that is not a dictionary, lacks "aps" or has
    // no URL returns without any tracking.
    auto push = RemotePushModel::initWithDictionary(userInfo);
    if (!userInfo.isDictionary() || !userInfo.contains("aps") || push->url().empty())
        return;
    // Tracked before routing, so the click is counted even when no navigation controller is found.
    AnalyticsClient::shared().trackEvent("Corvel_Push_Click",
                                         {{"ArticleID", push->articleId()}, {"ArticleName", push->title()}});
    UINavigationController* navigation = routingNavigationController();
    if (!navigation)
        return;
    auto page = PageOpener::pageScreenForUrl(push->url());
    // The opened page hides the tab bar while it is pushed.
    page->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(page, true);
}

UINavigationController* AppDelegate::routingNavigationController() const
{
    // Any root other than a navigation controller (the start screen's from makeWindow, then the
    // tab shell's from the handover) gives null, and nothing is routed.
    auto root = window_ ? std::dynamic_pointer_cast<UINavigationController>(window_->rootViewController()) : nullptr;
    if (!root || root->viewControllers().empty())
        return nullptr;
    UIViewController* last = root->viewControllers().back().get();
    // The tab shell sits inside a navigation controller, and the selected tab's own navigation
    // controller is used; the result is null when the selected screen is not a navigation
    // controller.
    if (auto* tabs = dynamic_cast<UITabBarController*>(last))
        return dynamic_cast<UINavigationController*>(tabs->selectedViewController());
    // Before the handover the last screen is the start screen, whose navigation controller is the
    // root itself.
    return last->navigationController();
}

// Chat messages

std::string AppDelegate::alertText(const ImMessage& message)
{
    // Only the first body counts: a message with no body, or whose first body is not text, gets
    // the generic alert.
    auto body = message.firstBody();
    if (!body || body->bodyType() != ImMessageBodyType::Text)
        return kOtherMessageAlert;
    const std::string& text = static_cast<const ImTextBody&>(*body).text();
    std::string problem;
    // Examples: "hello" fails to parse and gives "当地管家:hello". "[1]" parses to an array and gives
    // the generic alert. {"content":"hi"} gives the prefix followed by the printed content.
    Value json = Value::fromJson(text, &problem);
    // Bare numbers, strings and literals are not JSON texts here: only an object or an array is.
    if (!problem.empty() || !(json.isDictionary() || json.isArray()))
        return kConciergeAlertPrefix + text;
    // Arrays have no "content", so they get the generic alert.
    if (!json.isDictionary())
        return kOtherMessageAlert;
    // A message without "content" has no text to announce: it is announced as any other message,
    // never as "当地管家:(null)".
    const Value& content = json["content"];
    if (content.isNil() || content.isNull())
        return kOtherMessageAlert;
    return kConciergeAlertPrefix + content.description();
}

Value AppDelegate::chatNotificationUserInfo(const std::string& alert)
{
    // Only "source" and "title" carry values; "source" set to "im" is how
    // applicationDidReceiveLocalNotification recognises a chat notification.
    return Value::dictionary({{"source", "im"}, {"title", alert}, {"url", ""}, {"type", ""}, {"extra", ""}});
}

// Anyone on the messaging server can write to the account, and anyone can take a nickname in a
// room: only the concierge speaks with the concierge's voice, in its chat or in a room where the
// room told that it is the concierge's account that spoke. Anyone else's message stays in its own
// conversation, unannounced: no notification, no badge, no red point.
bool AppDelegate::isAnnounced(const ImMessage& message)
{
    return message.sender() == AppConfig::conciergeAccount;
}

void AppDelegate::onMessageReceived(const std::shared_ptr<ImMessage>& message)
{
    // A null message, or one from any other account, is dropped before an alert is built.
    if (!message || !isAnnounced(*message))
        return;
    std::string alert = alertText(*message);
    Value userInfo = chatNotificationUserInfo(alert);
    if (isEnterBackground_) {
        UIApplication& application = UIApplication::sharedApplication();
        UILocalNotification notification;
        notification.soundName = UILocalNotificationDefaultSoundName;
        notification.alertBody = alert;
        // The notification fires at once.
        notification.fireDate = Clock::now();
        notification.userInfo = userInfo;
        // Only the newest chat message stays announced.
        application.cancelAllLocalNotifications();
        application.scheduleLocalNotification(notification);
        // Each announced background message adds one to the icon badge, and
        // applicationDidBecomeActive resets it to 0. For example, three messages while away show
        // 3, although only the last notification remains.
        application.setApplicationIconBadgeNumber(application.applicationIconBadgeNumber() + 1);
    }
    // Posted in both states, with the same user info as the local notification.
    NotificationCenter::defaultCenter().post(kNewImMessageNotification, nullptr, userInfo);
}

// Messages that waited on the server while the account was away are incoming chat messages too: each
// is announced as one that arrives while logged in (in the background only the newest stays shown).
void AppDelegate::onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages)
{
    for (const auto& message : messages)
        onMessageReceived(message);
}

void AppDelegate::applicationDidReceiveLocalNotification(UIApplication*, const UILocalNotification& notification)
{
    // Only notifications made by onMessageReceived carry the source "im"; any other local
    // notification is ignored.
    const Value& source = notification.userInfo["source"];
    if (!source.isString() || source.asString() != "im")
        return;
    StorageCenter& store = StorageCenter::sharedInstance();
    // The account and password come from the store and are captured by value, so the callback can
    // hand them on to the chat.
    Value account = store.getObjectForKey(kImAccountKey);
    Value password = store.getObjectForKey(kImPasswordKey);
    std::weak_ptr<AppDelegate> weak = sharedAs<AppDelegate>();
    ImClient::shared().chatService().loginAsync(
        account.asString(), password.asString(), [weak, account, password](const Value& loginInfo, const ImError* error) {
            // The delegate may be gone by the time the login answers; then nothing opens.
            auto self = weak.lock();
            // Logged in means login info with no error, or the error saying the account is already
            // logged in; any other answer opens nothing.
            bool loggedIn = (!loginInfo.isNil() && !error) || (error && error->code == ImError::AlreadyLoggedIn);
            if (self && loggedIn)
                self->openConciergeChat(account, password);
        });
}

void AppDelegate::openConciergeChat(const Value& account, const Value& password)
{
    // The sender carries the stored credentials into the chat screen.
    UserInfoModel sender;
    sender.setImAccount(account.asString());
    sender.setImPassword(password.asString());
    // Nil when the user never looked a skill group up: the chat then takes its default.
    Value travelType = StorageCenter::sharedInstance().getObjectForKey(SkillGroupModel::storeKey);
    auto chat = ChatViewController::initWithChatter(std::string(AppConfig::conciergeAccount), sender, travelType);
    // Local chat data is reloaded before the chat is shown.
    ImClient::shared().chatService().reloadLocalData();
    chat->setHidesBottomBarWhenPushed(true);
    UINavigationController* navigation = routingNavigationController();
    if (!navigation)
        return;
    // One chat screen is enough: a notification tapped while the chat shows opens no second one.
    if (std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController()))
        return;
    navigation->pushViewController(chat, true);
}
