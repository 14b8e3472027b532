#pragma once

// A test's record of notifications posted on the default centre.

#include "support/MainLoop.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <string>
#include <vector>

// Every post of the given names, in order, while the log lives.
class NotificationLog {
public:
    NotificationLog(std::initializer_list<std::string> names)
    {
        for (const std::string& name : names) {
            NotificationCenter::defaultCenter().addObserver(
                owner_, name, [this](const Notification& notification) { posts.push_back(notification); });
        }
    }
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const Notification& notification : posts)
            result.push_back(notification.name);
        return result;
    }
    size_t count(const std::string& name) const
    {
        size_t n = 0;
        for (const Notification& notification : posts)
            n += notification.name == name;
        return n;
    }
    // Runs the main loop until `name` has been posted `times` times in all.
    bool waitFor(const std::string& name, size_t times = 1)
    {
        return spinUntil([&] { return count(name) >= times; });
    }
    void clear() { posts.clear(); }

    std::vector<Notification> posts;

private:
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};
