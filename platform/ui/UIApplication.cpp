/*
 * Implements the single application object as a state machine over Active, Inactive and
 * Background. Each move calls the delegate and posts the matching notification on the default
 * centre. launch builds the delegate from a factory table keyed by name, finishes launching while
 * Inactive, then goes Active. Going to the background, coming back and tapping a notification all
 * pass through Inactive. Local notifications live in a scheduled list and a delivered list, and
 * push registration hands callbacks to the push service that re-enter the deliver methods. reset
 * returns every field to its starting value.
 */
#include "platform/ui/UIApplication.h"

#include "platform/sdk/PushService.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <cstdio>
#include <map>

namespace {

// A function-local static is built on first use, so registrations made while other statics are
// being initialised find the map ready.
std::map<std::string, UIApplication::DelegateFactory>& delegateClasses()
{
    static std::map<std::string, UIApplication::DelegateFactory> classes;
    return classes;
}

} // namespace

UIApplication& UIApplication::sharedApplication()
{
    static UIApplication application;
    return application;
}

void UIApplication::post(const std::string& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

// Delegate and launch

void UIApplication::registerDelegateClass(const std::string& name, DelegateFactory factory)
{
    // Registering a name again replaces its earlier factory.
    delegateClasses()[name] = std::move(factory);
}

bool UIApplication::launch(const std::string& delegateClassName, const Value& launchOptions)
{
    auto it = delegateClasses().find(delegateClassName);
    if (it == delegateClasses().end()) {
        std::fprintf(stderr, "UIApplication: no application delegate class named \"%s\"\n", delegateClassName.c_str());
        return false;
    }
    // A factory that returns null ends the launch with false, leaving the state unchanged.
    delegate_ = it->second();
    if (!delegate_)
        return false;
    state_ = UIApplicationState::Inactive;
    // A local copy keeps the delegate alive even if a callback replaces or clears delegate_; the
    // other callers follow the same pattern.
    auto delegate = delegate_;
    // The delegate's boolean result is not consulted; the launch goes on either way.
    delegate->applicationDidFinishLaunchingWithOptions(this, launchOptions);
    post(UIApplicationDidFinishLaunchingNotification);
    // The order is: finish launching while Inactive, post the launch notification, then become
    // Active.
    becomeActiveFromInactive();
    return true;
}

void UIApplication::becomeActiveFromInactive()
{
    state_ = UIApplicationState::Active;
    if (auto delegate = delegate_)
        delegate->applicationDidBecomeActive(this);
    post(UIApplicationDidBecomeActiveNotification);
}

// State

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool)
{
    statusBarStyle_ = style;
}

void UIApplication::setStatusBarHidden(bool hidden, bool)
{
    statusBarHidden_ = hidden;
}

CGRect UIApplication::statusBarFrame() const
{
    if (statusBarHidden_)
        return CGRectZero;
    // While shown, the status bar is a 20-high strip across the full screen width.
    return CGRectMake(0, 0, UIScreen::mainScreen().bounds().width(), 20);
}

UIWindow* UIApplication::keyWindow() const
{
    return UIWindow::keyWindow();
}

const std::vector<UIWindow*>& UIApplication::windows() const
{
    return UIWindow::allWindows();
}

// URLs

bool UIApplication::canOpenURL(const std::string& url) const
{
    // An installed answer replaces the scheme check entirely.
    if (urlAnswer_)
        return urlAnswer_(url);
    size_t colon = url.find(':');
    return colon != std::string::npos && colon > 0;
}

bool UIApplication::openURL(const std::string& url)
{
    // The URL is recorded even when it cannot be opened.
    openedURLs_.push_back(url);
    return canOpenURL(url);
}

// Notifications

void UIApplication::registerUserNotificationSettings(const UIUserNotificationSettings& settings)
{
    settings_ = settings;
    // The person answers later; the delegate hears of it on a later turn of the main loop.
    MainQueue::post([this, settings] {
        if (auto delegate = delegate_)
            delegate->applicationDidRegisterUserNotificationSettings(this, settings);
    });
}

void UIApplication::registerForRemoteNotifications()
{
    remoteRegistered_ = true;
    // The push service answers on a later turn of the main loop, with a token or an error, and
    // delivers pushes; each reaches the delegate as the system would hand it over.
    PushService::shared().setHandlers({
        [this](const ::Data& token) { deliverDeviceToken(token); },
        [this](const PushRegistrationError& error) {
            // The push service's error becomes an NSError carrying the service's code and its
            // description as the localized description.
            deliverRegistrationError(NSError{"NSCocoaErrorDomain", error.code,
                                             Value::dictionary({{"NSLocalizedDescription", error.description}})});
        },
        [this](const Value& payload) { deliverRemoteNotification(payload); },
    });
    PushService::shared().registerForRemoteNotifications();
}

void UIApplication::scheduleLocalNotification(const UILocalNotification& notification)
{
    // A fire date that has come (the app schedules chat notifications for "now") shows at once.
    if (!notification.fireDate || *notification.fireDate <= Clock::now()) {
        // Only future-dated notifications reach the scheduled list.
        presentLocalNotificationNow(notification);
        return;
    }
    scheduled_.push_back(notification);
}

void UIApplication::presentLocalNotificationNow(const UILocalNotification& notification)
{
    // While Active, the delegate gets the notification directly and it is not kept; in any other
    // state it goes to the delivered list.
    if (state_ == UIApplicationState::Active) {
        if (auto delegate = delegate_)
            delegate->applicationDidReceiveLocalNotification(this, notification);
        return;
    }
    delivered_.push_back(notification);
}

void UIApplication::cancelAllLocalNotifications()
{
    // As on the phone, the ones already shown leave the system's list too.
    scheduled_.clear();
    delivered_.clear();
}

// Life cycle

void UIApplication::enterBackground()
{
    // Already in the background, nothing is repeated.
    if (state_ == UIApplicationState::Background)
        return;
    auto delegate = delegate_;
    // From Active the app passes through Inactive with the resign callback and notification; from
    // Inactive it goes straight to Background.
    if (state_ == UIApplicationState::Active) {
        state_ = UIApplicationState::Inactive;
        if (delegate)
            delegate->applicationWillResignActive(this);
        post(UIApplicationWillResignActiveNotification);
    }
    state_ = UIApplicationState::Background;
    if (delegate)
        delegate->applicationDidEnterBackground(this);
    post(UIApplicationDidEnterBackgroundNotification);
    // The defaults are saved after the delegate has handled backgrounding, so its last writes are
    // kept.
    UserDefaults::synchronizeStandard();
}

void UIApplication::enterForeground()
{
    // Only a backgrounded app can come to the foreground.
    if (state_ != UIApplicationState::Background)
        return;
    state_ = UIApplicationState::Inactive;
    if (auto delegate = delegate_)
        delegate->applicationWillEnterForeground(this);
    post(UIApplicationWillEnterForegroundNotification);
    becomeActiveFromInactive();
}

void UIApplication::terminate()
{
    if (auto delegate = delegate_)
        delegate->applicationWillTerminate(this);
    post(UIApplicationWillTerminateNotification);
    // Terminating leaves the state unchanged; it only notifies and saves the defaults.
    UserDefaults::synchronizeStandard();
}

void UIApplication::deliverDeviceToken(const ::Data& token)
{
    if (auto delegate = delegate_)
        delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(this, token);
}

void UIApplication::deliverRegistrationError(const NSError& error)
{
    if (auto delegate = delegate_)
        delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(this, error);
}

void UIApplication::deliverRemoteNotification(const Value& payload)
{
    if (auto delegate = delegate_)
        delegate->applicationDidReceiveRemoteNotificationFetchCompletionHandler(this, payload, {});
}

void UIApplication::tapRemoteNotification(const Value& payload)
{
    // While Active or Inactive, the push is delivered with no change of state.
    if (state_ != UIApplicationState::Background) {
        deliverRemoteNotification(payload);
        return;
    }
    state_ = UIApplicationState::Inactive;
    auto delegate = delegate_;
    if (delegate)
        delegate->applicationWillEnterForeground(this);
    post(UIApplicationWillEnterForegroundNotification);
    // The delegate gets the payload while still Inactive, before it becomes active.
    if (delegate)
        delegate->applicationDidReceiveRemoteNotificationFetchCompletionHandler(this, payload, {});
    becomeActiveFromInactive();
}

void UIApplication::tapLocalNotification(UILocalNotification notification)
{
    // Every delivered entry with the same body and userInfo is removed, so duplicates all leave
    // the list.
    std::erase_if(delivered_, [&](const UILocalNotification& n) {
        return n.alertBody == notification.alertBody && n.userInfo == notification.userInfo;
    });
    auto delegate = delegate_;
    if (state_ != UIApplicationState::Background) {
        if (delegate)
            delegate->applicationDidReceiveLocalNotification(this, notification);
        return;
    }
    state_ = UIApplicationState::Inactive;
    if (delegate)
        delegate->applicationWillEnterForeground(this);
    post(UIApplicationWillEnterForegroundNotification);
    if (delegate)
        delegate->applicationDidReceiveLocalNotification(this, notification);
    becomeActiveFromInactive();
}

bool UIApplication::deliverOpenURL(const std::string& url, const std::string& sourceApplication)
{
    auto delegate = delegate_;
    if (!delegate)
        return false;
    // The delegate's default chain reads this key and falls back to the older open-URL methods.
    Value options = Value::dictionary({{"UIApplicationOpenURLOptionsSourceApplicationKey", sourceApplication}});
    return delegate->applicationOpenURLOptions(this, url, options);
}

void UIApplication::reset()
{
    delegate_.reset();
    urlAnswer_ = nullptr;
    openedURLs_.clear();
    settings_.reset();
    scheduled_.clear();
    delivered_.clear();
    // After reset the application is Active, not in a pre-launch state.
    state_ = UIApplicationState::Active;
    statusBarStyle_ = UIStatusBarStyle::Default;
    badge_ = 0;
    statusBarHidden_ = false;
    remoteRegistered_ = false;
}

UIResponder* UIApplication::nextResponder() const
{
    // The responder chain continues to the delegate only when the delegate is also a UIResponder;
    // otherwise it ends here with null.
    return dynamic_cast<UIResponder*>(delegate_.get());
}

int UIApplicationMain(int, char**, const std::string&, const std::string& delegateClassName)
{
    // The launch passes no options; a failed launch returns 1 before the run loop starts.
    if (!UIApplication::sharedApplication().launch(delegateClassName))
        return 1;
    RunLoop::main().run();
    return 0;
}
