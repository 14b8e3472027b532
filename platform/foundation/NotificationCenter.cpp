#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Observation {
    std::weak_ptr<const void> owner;
    const void* ownerAddress = nullptr;
    std::string name;
    const void* sender = nullptr;
    NotificationCenter::Handler handler;
    // Set on removal; a post that already picked this observation up checks it before each call.
    std::atomic<bool> removed{false};
};

}  // namespace

// The mutex guards the list only; handlers are called from a snapshot taken under it.
struct NotificationCenter::Impl {
    std::mutex mutex;
    std::vector<std::shared_ptr<Observation>> observations;  // in the order observing started

    // Removes the observations that `matches` selects and those whose owner is gone.
    template <typename Predicate>
    void removeIf(Predicate matches)
    {
        // Declared first so that it dies after the lock: handlers may own objects whose destructors
        // use the centre.
        std::vector<std::shared_ptr<Observation>> dropped;
        std::lock_guard lock(mutex);
        auto kept = std::stable_partition(observations.begin(), observations.end(), [&](const auto& observation) {
            return !observation->owner.expired() && !matches(*observation);
        });
        for (auto it = kept; it != observations.end(); ++it) {
            (*it)->removed = true;
            dropped.push_back(std::move(*it));
        }
        observations.erase(kept, observations.end());
    }
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers that die during exit still remove themselves from it.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(const std::shared_ptr<const void>& observer, const std::string& name,
                                     Handler handler, const void* sender)
{
    if (!observer || !handler)
        return;
    auto observation = std::make_shared<Observation>();
    observation->owner = observer;
    observation->ownerAddress = observer.get();
    observation->name = name;
    observation->sender = sender;
    observation->handler = std::move(handler);

    impl_->removeIf([](const Observation&) { return false; });
    std::lock_guard lock(impl_->mutex);
    impl_->observations.push_back(std::move(observation));
}

void NotificationCenter::removeObserver(const void* observer)
{
    impl_->removeIf([&](const Observation& observation) { return observation.ownerAddress == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    impl_->removeIf([&](const Observation& observation) {
        return observation.ownerAddress == observer && observation.name == name;
    });
}

void NotificationCenter::post(const std::string& name, const void* object, const Value& userInfo)
{
    deliver(Notification{name, object, userInfo, Value()});
}

void NotificationCenter::postObject(const std::string& name, const Value& object, const Value& userInfo)
{
    deliver(Notification{name, object.asObject().get(), userInfo, object});
}

void NotificationCenter::deliver(const Notification& notification)
{
    std::vector<std::shared_ptr<Observation>> receivers;
    {
        std::lock_guard lock(impl_->mutex);
        for (const auto& observation : impl_->observations) {
            if (observation->name != notification.name)
                continue;
            if (!observation->sender || observation->sender == notification.object)
                receivers.push_back(observation);
        }
    }
    for (const auto& observation : receivers) {
        if (observation->removed)
            continue;
        // Holding the owner keeps it alive for the length of the call.
        const auto owner = observation->owner.lock();
        if (!owner)
            continue;
        observation->handler(notification);
    }
}
