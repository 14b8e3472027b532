#pragma once

// A local notification as the app schedules it: when, what it says, its sound, badge and user info.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

inline const std::string UILocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

struct UILocalNotification {
    std::optional<double> fireDate;  // seconds since 1970 on the platform clock; none: at once
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    long applicationIconBadgeNumber = 0;
    Value userInfo;
};

// Notification types the app asks the user for (a mask).
enum UIUserNotificationType : unsigned {
    UIUserNotificationTypeNone = 0,
    UIUserNotificationTypeBadge = 1 << 0,
    UIUserNotificationTypeSound = 1 << 1,
    UIUserNotificationTypeAlert = 1 << 2,
};

struct UIUserNotificationSettings {
    unsigned types = UIUserNotificationTypeNone;
    std::vector<std::string> categories;
};
