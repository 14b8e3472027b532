#pragma once

// The main run loop and the ways to post work to a thread.
//
// One main thread runs the main run loop: screens, request models, the store and notifications live
// there, as on the phone. The main thread is the process's first thread. Work reaches it only through
// MainQueue::post (from any thread, run in posting order) or MainQueue::postAfter (delayed on the
// platform Clock). Nothing runs unless the main thread runs the loop: the program calls run(), tests
// call spinUntil() or runUntilIdle().
//
// DispatchQueue is a serial queue with a worker thread of its own; Timer fires on the main run loop;
// Semaphore is a counting semaphore. Delays and timer intervals follow the platform Clock, so a test
// that sets the clock manually decides when they come due.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using Task = std::function<void()>;

bool isMainThread();

class MainQueue {
public:
    // Runs `task` on the main thread after the work already posted. Callable from any thread.
    static void post(Task task);
    // Runs `task` on the main thread once the platform clock has advanced by `seconds`.
    static void postAfter(double seconds, Task task);
};

class RunLoop {
public:
    // The main thread's loop; call these on the main thread only.
    static RunLoop& main();

    // Runs posted work, due delayed work and timers until quit() is called.
    void run();
    // Asks run() to return after the task in hand; callable from any thread.
    void quit();

    // Runs the loop until `condition` holds (checked after each task and on every wake-up) or until
    // `timeout` of real time has passed, also while posted work keeps coming; returns whether the
    // condition holds. A condition that another
    // thread changes without posting anything is still seen within a few milliseconds.
    bool spinUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs everything that is posted and already due, including work that this work posts, and
    // returns when nothing is left to run now.
    void runUntilIdle();

    // Number of posted tasks not yet run (delayed work that has come due among them); for tests.
    size_t pendingPostedCount() const;
    // Number of delayed tasks and timers not yet run; for tests.
    size_t pendingDelayedCount() const;
    // Platform-clock seconds until the earliest delayed task that is not a repeating timer's firing
    // (negative when it is due); infinity when there is none.
    double secondsUntilOneShotWork() const;
    // Drops every delayed task and timer that has not run yet (their timers become invalid); for
    // tests, so that one test's delayed work never runs in the next.
    void discardDelayedWork();
};

// A serial queue: tasks run one at a time, in order, on a worker thread owned by the queue. The queue
// finishes the tasks already posted and joins its thread when it is destroyed; destroyed by one of
// its own tasks, it lets the thread finish the remaining tasks on its own instead.
class DispatchQueue {
public:
    explicit DispatchQueue(std::string label);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    void async(Task task);
    // Runs `task` on the queue and waits for it; called on the queue's own thread, runs it at once.
    void sync(const Task& task);
    const std::string& label() const;
    bool isCurrent() const;  // true on the queue's own thread
    // Tasks posted to any queue of the process and not yet finished (what they post to the main
    // queue is posted by then). Callable from any thread.
    static size_t tasksInFlight();

    // A process-wide concurrent-ish queue for fire-and-forget background work.
    static DispatchQueue& global();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared with the worker thread
};

// A timer on the main run loop. It fires every `interval` seconds of the platform clock (once when it
// does not repeat) until invalidated or destroyed. Create and invalidate on the main thread.
// Like NSTimer, a repeating timer that falls behind (the clock jumped several intervals) fires once
// and keeps to its schedule; intervals below 0.1 ms count as 0.1 ms. The caller owns the timer, and
// destroying it stops it.
class Timer {
public:
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Task task);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate();
    bool isValid() const;
    double interval() const;
    // Fires now, off schedule, as NSTimer's fire does; a non-repeating timer is then invalid.
    void fire();

private:
    Timer() = default;
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// A counting semaphore usable from any thread.
class Semaphore {
public:
    explicit Semaphore(long initial = 0);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void signal();
    // Waits up to `timeout` of real time (forever when none); returns false on time-out.
    bool wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
