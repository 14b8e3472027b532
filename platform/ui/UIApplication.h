#pragma once

// UIApplication: the one application object. It keeps the application's state, the delegate, the
// icon badge, the status bar, the URLs the app opened and the local notifications it scheduled, and
// it is the system's side of the life cycle: launching the delegate by class name, going to the
// background and back, terminating, delivering push tokens, pushes, local notifications and URLs.
// Each of those calls the delegate and posts the system's notification on the default centre in the
// phone's order. Main thread only.
//
// Ownership: the application owns its delegate. Delegate classes are registered by name with a
// factory (registerDelegateClass) so that launch() and UIApplicationMain can create them by name.

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UILocalNotification.h"
#include "platform/ui/UIResponder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIWindow;

enum class UIApplicationState { Active, Inactive, Background };
enum class UIStatusBarStyle { Default = 0, LightContent = 1 };

inline const std::string UIApplicationLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
inline const std::string UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline const std::string UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline const std::string UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline const std::string UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline const std::string UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline const std::string UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

class UIApplication : public UIResponder {
public:
    using DelegateFactory = std::function<std::shared_ptr<UIApplicationDelegate>()>;

    static UIApplication& sharedApplication();

    // Delegate and launch
    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    static void registerDelegateClass(const std::string& name, DelegateFactory factory);
    // Creates the delegate named `delegateClassName`, has it finish launching with `launchOptions`
    // and makes the application active. False (and nothing launched) for an unknown name.
    bool launch(const std::string& delegateClassName, const Value& launchOptions = Value());

    // State
    UIApplicationState applicationState() const { return state_; }
    long applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(long number) { badge_ = number; }
    UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    CGRect statusBarFrame() const;  // zero while hidden
    UIWindow* keyWindow() const;
    const std::vector<UIWindow*>& windows() const;

    // URLs: every request is recorded; the answer is true for a URL with a scheme unless a test or
    // the program decides otherwise.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    void setURLAnswer(std::function<bool(const std::string& url)> answer) { urlAnswer_ = std::move(answer); }

    // Notification registration and local notifications
    void registerUserNotificationSettings(const UIUserNotificationSettings& settings);
    const std::optional<UIUserNotificationSettings>& currentUserNotificationSettings() const { return settings_; }
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return remoteRegistered_; }
    // A notification without a fire date, or whose fire date has come, is shown at once: to the
    // delegate while the app is active, in the system's list (deliveredLocalNotifications) otherwise.
    // Cancelling all removes the scheduled ones and those in the system's list.
    void scheduleLocalNotification(const UILocalNotification& notification);
    void presentLocalNotificationNow(const UILocalNotification& notification);
    void cancelAllLocalNotifications();
    const std::vector<UILocalNotification>& scheduledLocalNotifications() const { return scheduled_; }
    const std::vector<UILocalNotification>& deliveredLocalNotifications() const { return delivered_; }

    // The system's side: life cycle
    void enterBackground();
    void enterForeground();
    void terminate();

    // The system's side: pushes, local notifications and URLs from outside
    void deliverDeviceToken(const ::Data& token);
    void deliverRegistrationError(const NSError& error);
    // A push while the app runs: the delegate is told in the present state.
    void deliverRemoteNotification(const Value& payload);
    // The user taps a push or a delivered local notification while the app is in the background:
    // the app comes to the foreground and the delegate gets it while still inactive.
    void tapRemoteNotification(const Value& payload);
    // Taken by value: callers hand in an entry of deliveredLocalNotifications(), which the tap removes.
    void tapLocalNotification(UILocalNotification notification);
    // Another app opens a URL of this app; the delegate's answer is returned.
    bool deliverOpenURL(const std::string& url, const std::string& sourceApplication = {});

    // Back to a fresh, active application without delegate or records; for tests and the program.
    void reset();

    UIResponder* nextResponder() const override;

    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

private:
    UIApplication() = default;
    void post(const std::string& name);
    void becomeActiveFromInactive();

    std::shared_ptr<UIApplicationDelegate> delegate_;
    std::function<bool(const std::string&)> urlAnswer_;
    std::vector<std::string> openedURLs_;
    std::optional<UIUserNotificationSettings> settings_;
    std::vector<UILocalNotification> scheduled_;
    std::vector<UILocalNotification> delivered_;
    UIApplicationState state_ = UIApplicationState::Active;
    UIStatusBarStyle statusBarStyle_ = UIStatusBarStyle::Default;
    long badge_ = 0;
    bool statusBarHidden_ = false;
    bool remoteRegistered_ = false;
};

// The program's entry into the application loop: launches the delegate named `delegateClassName`
// (without launch options) and runs the main run loop until it is quit. Returns 0, or 1 when the
// delegate class is unknown.
int UIApplicationMain(int argc, char** argv, const std::string& principalClassName,
                      const std::string& delegateClassName);
