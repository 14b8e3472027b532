#pragma once

// What the system tells the application's delegate. Every operation is optional: the defaults do
// what the phone does when the delegate does not implement one (the open-URL entries fall back from
// the newest to the oldest, a fetch-completion push falls back to the plain one).

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UILocalNotification.h"

#include <functional>
#include <memory>
#include <string>

class UIApplication;
class UIWindow;

enum class UIBackgroundFetchResult { NewData, NoData, Failed };

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // Life cycle
    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication*, const Value& /*launchOptions*/) { return true; }
    virtual void applicationDidBecomeActive(UIApplication*) {}
    virtual void applicationWillResignActive(UIApplication*) {}
    virtual void applicationDidEnterBackground(UIApplication*) {}
    virtual void applicationWillEnterForeground(UIApplication*) {}
    virtual void applicationWillTerminate(UIApplication*) {}

    // Notifications
    virtual void applicationDidRegisterUserNotificationSettings(UIApplication*, const UIUserNotificationSettings&) {}
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(UIApplication*, const ::Data& /*token*/) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(UIApplication*, const NSError&) {}
    virtual void applicationDidReceiveRemoteNotification(UIApplication*, const Value& /*userInfo*/) {}
    virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        UIApplication* application, const Value& userInfo, std::function<void(UIBackgroundFetchResult)> completion)
    {
        applicationDidReceiveRemoteNotification(application, userInfo);
        if (completion)
            completion(UIBackgroundFetchResult::NoData);
    }
    virtual void applicationDidReceiveLocalNotification(UIApplication*, const UILocalNotification&) {}

    // Opening URLs
    virtual bool applicationHandleOpenURL(UIApplication*, const std::string& /*url*/) { return false; }
    virtual bool applicationOpenURLSourceApplication(UIApplication* application, const std::string& url,
                                                     const std::string& /*sourceApplication*/, const Value& /*annotation*/)
    {
        return applicationHandleOpenURL(application, url);
    }
    // The options carry "UIApplicationOpenURLOptionsSourceApplicationKey".
    virtual bool applicationOpenURLOptions(UIApplication* application, const std::string& url, const Value& options)
    {
        return applicationOpenURLSourceApplication(
            application, url, options["UIApplicationOpenURLOptionsSourceApplicationKey"].asString(), Value());
    }

    // The delegate's window, if it keeps one.
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};
