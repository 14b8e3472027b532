#pragma once

// The default notification centre: named notifications from models to screens.
//
// Delivery is synchronous, on the posting thread, to the observers of the name in the order they
// started observing. An observer is identified by an owner object held weakly: once the owner is
// destroyed, or once it is removed (also in the middle of a post), its handlers are never called
// again. Observing, removing and posting are safe from any thread; handlers run without the centre's
// lock held, so they may observe, remove and post themselves.

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity
    Value userInfo;                // nil when none
    // The object itself when it was posted with postObject: a text, array or dictionary, or an app
    // object (a model); nil otherwise.
    Value objectValue;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Calls `handler` for every post of `name` while `observer` lives and is not removed. With a
    // `sender`, only posts whose object is that sender are delivered.
    void addObserver(const std::shared_ptr<const void>& observer, const std::string& name, Handler handler,
                     const void* sender = nullptr);
    // Stops every delivery to `observer` (all names), or for one name only.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void post(const std::string& name, const void* object = nullptr, const Value& userInfo = Value());
    // Posts with an object that observers read: a value, or an app object (then also the sender that
    // observers may filter on).
    void postObject(const std::string& name, const Value& object, const Value& userInfo = Value());

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    void deliver(const Notification& notification);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
