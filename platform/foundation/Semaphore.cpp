#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

struct Semaphore::Impl {
    std::mutex mutex;
    std::condition_variable available;
    long count = 0;
};

Semaphore::Semaphore(long initial) : impl_(std::make_unique<Impl>())
{
    impl_->count = initial;
}

Semaphore::~Semaphore() = default;

void Semaphore::signal()
{
    // Notifying under the lock lets a waiter destroy the semaphore as soon as its wait returns.
    std::lock_guard lock(impl_->mutex);
    ++impl_->count;
    impl_->available.notify_one();
}

bool Semaphore::wait(std::chrono::milliseconds timeout)
{
    // Anything beyond a century is "forever"; it also keeps the deadline from overflowing.
    constexpr auto kForever = std::chrono::hours(24 * 365 * 100);
    std::unique_lock lock(impl_->mutex);
    const auto available = [&] { return impl_->count > 0; };
    if (timeout >= kForever) {
        impl_->available.wait(lock, available);
    } else if (!impl_->available.wait_for(lock, std::max(timeout, std::chrono::milliseconds(0)), available)) {
        return false;
    }
    --impl_->count;
    return true;
}
