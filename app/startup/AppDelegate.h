#pragma once

// The application's delegate: it launches the app (registrations with the notification system, the
// messaging client, WeChat and usage analytics; the window with the start screen; the push that
// launched the app), keeps the push token in the store and follows the application's life cycle,
// telling the messaging client and keeping the in-background flag and the icon badge.
//
// It routes what reaches the running app from outside: pushes (one that carries a URL opens that
// page on the selected tab), chat messages from the messaging client (announced as "newImMessage";
// in the background also a local notification and one more on the badge), taps on those
// notifications (the messaging login, then the concierge chat), and the return URLs of WeChat and
// the Alipay wallet (to SharelinkManager and AlipayHandle).
//
// Ownership: the application creates it by class name ("AppDelegate", see registerClass) and owns
// it; it owns the window. The chat service holds it weakly. Main thread only: the application calls
// it from the main run loop and the chat service's callbacks arrive on the main queue.

#include "platform/im/ImChatListener.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIResponder.h"

#include <memory>
#include <string>

class UINavigationController;
class UIWindow;

class AppDelegate : public UIResponder, public UIApplicationDelegate, public ImChatListener {
public:
    // Makes "AppDelegate" known to the application loop.
    static void registerClass();

    AppDelegate() = default;

    // Launch
    bool applicationDidFinishLaunchingWithOptions(UIApplication* application, const Value& launchOptions) override;
    // Badge, sound and alert notifications, then remote notifications.
    void registerUserNotification(UIApplication* application);
    // The messaging client: account keys, the launch options, this delegate as chat listener and
    // the concierge as the one contact.
    void registerImClient(UIApplication* application, const Value& launchOptions);

    // Push token
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication* application,
                                                                     const ::Data& token) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication* application,
                                                                     const NSError& error) override;
    // The token as requests send it: its printed form "<0a0b0c0d 0e0f...>" without the brackets and
    // the spaces, i.e. lowercase hexadecimal.
    static std::string deviceTokenText(const ::Data& token);

    // Pushes
    // In the background a push is handled at once (dealWithNotify); while active it is only posted
    // as "newRemotePush".
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        UIApplication* application, const Value& userInfo, std::function<void(UIBackgroundFetchResult)> completion) override;
    // A payload with "aps" and a URL opens that page, on the selected tab's navigation controller
    // (or the start screen's while it is the root), and sends "Corvel_Push_Click". The home page also
    // hands over the launch push here (nil when none).
    void dealWithNotify(const Value& userInfo);

    // Chat messages
    // Every message of the concierge or of a room is posted as "newImMessage" with
    // chatNotificationUserInfo; in the background it also replaces the app's local notifications
    // with one of its own and adds one to the badge. Other accounts' messages are not announced.
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override;
    void onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages) override;
    // "当地管家:" with the message's text (or the "content" of a text that is a JSON object), else
    // "您有一条新消息".
    static std::string alertText(const ImMessage& message);
    static bool isAnnounced(const ImMessage& message);
    static Value chatNotificationUserInfo(const std::string& alert);
    // A tapped chat notification: the messaging login with the stored account (1009 counts as
    // done), then the concierge chat, unless the selected tab already shows one. A failed login
    // opens and shows nothing.
    void applicationDidReceiveLocalNotification(UIApplication* application,
                                                const UILocalNotification& notification) override;

    // Return URLs
    // Every URL goes to the WeChat client, whatever its host; the answer is the client's.
    bool applicationHandleOpenURL(UIApplication* application, const std::string& url) override;
    // By host: "safepay" to the Alipay client, "pay", "platformId=wechat" and "oauth" to the WeChat
    // client (its answer is the result); other URLs are accepted and ignored.
    bool applicationOpenURLSourceApplication(UIApplication* application, const std::string& url,
                                             const std::string& sourceApplication, const Value& annotation) override;
    bool applicationOpenURLOptions(UIApplication* application, const std::string& url, const Value& options) override;

    // Life cycle
    void applicationDidEnterBackground(UIApplication* application) override;
    void applicationWillEnterForeground(UIApplication* application) override;
    void applicationWillTerminate(UIApplication* application) override;
    void applicationDidBecomeActive(UIApplication* application) override;

    // Properties
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }
    // True from entering the background until the app is active again.
    bool isEnterBackground() const { return isEnterBackground_; }
    void setIsEnterBackground(bool inBackground) { isEnterBackground_ = inBackground; }

private:
    void startAnalytics();
    void makeWindow();
    void storeLaunchPush(const Value& launchOptions);
    bool routeReturnUrl(const std::string& url);
    // The navigation controller that routed screens are pushed on: the selected tab's once the tab
    // shell is up, else that of the last screen of the root (the start screen's).
    UINavigationController* routingNavigationController() const;
    void openConciergeChat(const Value& account, const Value& password);

    std::shared_ptr<UIWindow> window_;
    bool isEnterBackground_ = false;
};
