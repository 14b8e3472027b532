#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often spinUntil looks at a condition that nothing wakes the loop for.
constexpr auto kConditionPollInterval = std::chrono::milliseconds(5);
// The longest single wait; keeps time-point arithmetic far from overflow.
constexpr auto kLongestWait = std::chrono::hours(1);
// NSTimer's floor for intervals.
constexpr double kShortestTimerInterval = 0.0001;

void runGuarded(const Task& task)
{
    try {
        task();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "A task on the main run loop threw: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "A task on the main run loop threw something that is not an exception\n");
    }
}

// The main thread's work: posted tasks in posting order, and delayed tasks (timer firings among them)
// ordered by their due time on the platform Clock, then by when they were posted. The mutex guards
// everything; tasks always run without it. Never destroyed, so that work posted or captured at exit
// is simply never run rather than run or destroyed among half-destroyed statics.
class MainLoop {
public:
    struct DelayedKey {
        double due = 0;
        uint64_t sequence = 0;
        auto operator<=>(const DelayedKey&) const = default;
    };

    static MainLoop& instance()
    {
        static MainLoop* loop = new MainLoop;
        return *loop;
    }

    void post(Task task)
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
        wakeLocked();
    }

    // `onDiscard` runs (on the main thread) if the work is dropped by discardAll().
    DelayedKey postAt(double due, Task task, Task onDiscard = {}, bool repeating = false)
    {
        std::lock_guard lock(mutex_);
        const DelayedKey key{due, nextSequence_++};
        delayed_.emplace(key, Delayed{std::move(task), std::move(onDiscard), repeating});
        wakeLocked();
        return key;
    }

    void cancel(const DelayedKey& key)
    {
        // Declared first so that it dies after the lock: it may hold the last reference to objects
        // whose destructors post work.
        Delayed removed;
        std::lock_guard lock(mutex_);
        const auto found = delayed_.find(key);
        if (found == delayed_.end())
            return;
        removed = std::move(found->second);
        delayed_.erase(found);
    }

    void wake()
    {
        std::lock_guard lock(mutex_);
        wakeLocked();
    }

    void quit()
    {
        std::lock_guard lock(mutex_);
        quitRequested_ = true;
        wakeLocked();
    }

    bool takeQuitRequest()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(quitRequested_, false);
    }

    // Runs one task that is ready now; false when there is none. Delayed work that has come due
    // queues up behind the work already posted, as if posted at that moment.
    bool runOne()
    {
        Task task;
        {
            std::lock_guard lock(mutex_);
            queueDueWorkLocked();
            if (posted_.empty())
                return false;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        runGuarded(task);
        return true;
    }

    // Sleeps until work may be ready, something wakes the loop, or `until` passes. With the system
    // clock the earliest delayed task bounds the sleep; with a manual clock only a change of the
    // clock (which wakes the loop) can make it due.
    void waitForWork(SteadyClock::time_point until)
    {
        std::unique_lock lock(mutex_);
        if (!posted_.empty())
            return;
        if (!delayed_.empty()) {
            const double untilDue = delayed_.begin()->first.due - Clock::now();
            if (untilDue <= 0)
                return;
            if (!Clock::isManual()) {
                const auto wait = std::chrono::duration<double>(std::min(untilDue, double(std::chrono::seconds(kLongestWait).count())));
                until = std::min(until, SteadyClock::now() + std::chrono::ceil<SteadyClock::duration>(wait));
            }
        }
        const uint64_t wakes = wakeCount_;
        wakeup_.wait_until(lock, until, [&] { return wakeCount_ != wakes; });
    }

    size_t postedCount() const
    {
        std::lock_guard lock(mutex_);
        return posted_.size();
    }

    size_t delayedCount() const
    {
        std::lock_guard lock(mutex_);
        return delayed_.size();
    }

    double earliestOneShotDue() const
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, work] : delayed_) {
            if (!work.repeating)
                return key.due;
        }
        return std::numeric_limits<double>::infinity();
    }

    void discardAll()
    {
        std::map<DelayedKey, Delayed> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(delayed_);
        }
        for (auto& [key, work] : dropped) {
            if (work.onDiscard)
                work.onDiscard();
        }
    }

private:
    struct Delayed {
        Task task;
        Task onDiscard;
        bool repeating = false;  // a repeating timer's next firing
    };

    MainLoop()
    {
        Clock::setChangeHandler([this] { wake(); });
    }

    void queueDueWorkLocked()
    {
        const double now = Clock::now();
        while (!delayed_.empty() && delayed_.begin()->first.due <= now) {
            posted_.push_back(std::move(delayed_.begin()->second.task));
            delayed_.erase(delayed_.begin());
        }
    }

    void wakeLocked()
    {
        ++wakeCount_;
        wakeup_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable wakeup_;
    std::deque<Task> posted_;
    std::map<DelayedKey, Delayed> delayed_;
    uint64_t nextSequence_ = 0;
    uint64_t wakeCount_ = 0;
    bool quitRequested_ = false;
};

bool checkMainThread(const char* operation)
{
    if (isMainThread())
        return true;
    std::fprintf(stderr, "RunLoop::%s called off the main thread; ignored\n", operation);
    return false;
}

}  // namespace

bool isMainThread()
{
    // The process's first thread is the one whose thread id is the process id.
    thread_local const bool isMain = syscall(SYS_gettid) == getpid();
    return isMain;
}

// ---- MainQueue ----

void MainQueue::post(Task task)
{
    MainLoop::instance().post(std::move(task));
}

void MainQueue::postAfter(double seconds, Task task)
{
    if (!(seconds > 0))
        seconds = 0;  // also NaN
    MainLoop::instance().postAt(Clock::now() + seconds, std::move(task));
}

// ---- RunLoop ----

RunLoop& RunLoop::main()
{
    static RunLoop* loop = new RunLoop;
    MainLoop::instance();  // installs the clock's wake-up before anyone waits
    return *loop;
}

void RunLoop::run()
{
    if (!checkMainThread("run"))
        return;
    MainLoop& loop = MainLoop::instance();
    while (!loop.takeQuitRequest()) {
        if (!loop.runOne())
            loop.waitForWork(SteadyClock::now() + kLongestWait);
    }
}

void RunLoop::quit()
{
    MainLoop::instance().quit();
}

bool RunLoop::spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    if (!checkMainThread("spinUntil"))
        return condition();
    MainLoop& loop = MainLoop::instance();
    const auto deadline = SteadyClock::now() + std::clamp<std::chrono::milliseconds>(timeout, {}, kLongestWait);
    // The deadline is checked before every task: work that keeps coming must not hold the caller.
    for (;;) {
        if (condition())
            return true;
        const auto now = SteadyClock::now();
        if (now >= deadline)
            return false;
        if (loop.runOne())
            continue;
        loop.waitForWork(std::min(deadline, now + kConditionPollInterval));
    }
}

void RunLoop::runUntilIdle()
{
    if (!checkMainThread("runUntilIdle"))
        return;
    while (MainLoop::instance().runOne()) {
    }
}

size_t RunLoop::pendingPostedCount() const
{
    return MainLoop::instance().postedCount();
}

size_t RunLoop::pendingDelayedCount() const
{
    return MainLoop::instance().delayedCount();
}

double RunLoop::secondsUntilOneShotWork() const
{
    return MainLoop::instance().earliestOneShotDue() - Clock::now();
}

void RunLoop::discardDelayedWork()
{
    if (!checkMainThread("discardDelayedWork"))
        return;
    MainLoop::instance().discardAll();
}

// ---- Timer ----

// The mutex guards the fields below it; the task always runs, and is destroyed, without it.
struct Timer::Impl {
    double interval = 0;
    bool repeats = false;

    std::mutex mutex;
    Task task;
    bool valid = true;
    bool scheduled = false;
    MainLoop::DelayedKey next;

    // Puts the next firing on the loop; the caller holds `mutex`.
    void scheduleLocked(const std::shared_ptr<Impl>& self, double due)
    {
        std::weak_ptr<Impl> weak = self;
        next = MainLoop::instance().postAt(
            due, [self] { self->fireOnSchedule(self); },
            [weak] {
                if (auto impl = weak.lock())
                    impl->invalidate();
            },
            repeats);
        scheduled = true;
    }

    void fireOnSchedule(const std::shared_ptr<Impl>& self)
    {
        Task toRun;
        {
            std::lock_guard lock(mutex);
            if (!valid)
                return;
            scheduled = false;
            if (repeats) {
                toRun = task;
                scheduleLocked(self, nextDueAfter(next.due, Clock::now()));
            } else {
                valid = false;
                toRun = std::move(task);
            }
        }
        runGuarded(toRun);
    }

    // The first due time after `now` on this timer's schedule: missed firings are skipped.
    double nextDueAfter(double due, double now) const
    {
        const double missed = std::floor(std::max(0.0, now - due) / interval);
        double next = due + (missed + 1) * interval;
        if (next <= now)
            next += interval;
        return next;
    }

    void invalidate()
    {
        Task released;
        bool wasScheduled = false;
        MainLoop::DelayedKey key;
        {
            std::lock_guard lock(mutex);
            valid = false;
            released = std::move(task);
            wasScheduled = std::exchange(scheduled, false);
            key = next;
        }
        if (wasScheduled)
            MainLoop::instance().cancel(key);
    }
};

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Task task)
{
    std::shared_ptr<Timer> timer(new Timer);
    auto impl = std::make_shared<Impl>();
    impl->interval = interval >= kShortestTimerInterval ? interval : kShortestTimerInterval;
    impl->repeats = repeats;
    impl->task = std::move(task);
    {
        std::lock_guard lock(impl->mutex);
        impl->scheduleLocked(impl, Clock::now() + impl->interval);
    }
    timer->impl_ = std::move(impl);
    return timer;
}

Timer::~Timer()
{
    invalidate();
}

void Timer::invalidate()
{
    impl_->invalidate();
}

bool Timer::isValid() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->valid;
}

double Timer::interval() const
{
    return impl_->interval;
}

void Timer::fire()
{
    Task toRun;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->valid)
            return;
        toRun = impl_->task;
    }
    if (!impl_->repeats)
        invalidate();
    runGuarded(toRun);
}
