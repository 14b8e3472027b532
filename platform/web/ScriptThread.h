#pragma once

// ScriptThread is the thread on which one web view runs its pages' scripts. It owns the view's
// ScriptRuntime, which it creates when the thread starts and destroys on the same thread when it
// stops, so every JavaScriptCore call of the view happens on this thread and no other.
//
// Work arrives as tasks (post) and delayed tasks (postAfter, on real time, used for the pages'
// timers); both can be posted from any thread and run one at a time in order of posting or due
// time. stop() drops the work not yet run, ends the script in hand (see interrupt), destroys the
// runtime and joins; afterwards posting does nothing. The owner (the web view) must call stop() from
// another thread before letting go of the ScriptThread.
//
// A page's script may run away (an endless loop); the owner must never wait for it. interrupt() and
// abandonPagesBefore() ask, from any thread, that the script running now be ended; the runtime
// checks these requests while its scripts run and ends them within a few milliseconds.
//
// A script may also ask the person something (a page's alert or confirm) and wait for the answer:
// waitForAnswer() blocks the script, never the main thread, and an interruption, an abandoned page
// or stop() ends the wait without an answer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

class ScriptRuntime;

class ScriptThread : public std::enable_shared_from_this<ScriptThread> {
public:
    using Task = std::function<void(ScriptRuntime&)>;
    // Makes the runtime on the new thread.
    using RuntimeFactory = std::function<std::unique_ptr<ScriptRuntime>(ScriptThread&)>;

    explicit ScriptThread(RuntimeFactory factory);
    ~ScriptThread();
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    // Returns false when the thread has stopped and the task will never run.
    bool post(Task task);
    // Runs the task after `delay` of real time; returns a token for cancel(), 0 when stopped.
    uint64_t postAfter(std::chrono::milliseconds delay, Task task);
    void cancel(uint64_t token);

    // Ends the script that is running now, whichever page it belongs to.
    void interrupt();
    // Pages older than `page` (a load id) run no more script; one running now is ended.
    void abandonPagesBefore(uint64_t page);
    // For the runtime: a count that grows with every interrupt (and stop), and whether a page's
    // scripts may still run.
    uint64_t interruptCount() const { return interrupts_; }
    bool isAbandoned(uint64_t page) const { return page < firstLivePage_; }

    // The answer to a question, from any thread: only the first call counts, later ones and calls
    // after the wait ended are harmless, and dropping every copy uncalled answers false.
    using Answer = std::function<void(bool)>;
    // On this thread, for a script of `page`: hands `ask` the means to answer (it must pass them on
    // to whoever answers, not call them itself) and waits. Nothing when the wait ended otherwise.
    // The owner must make the thread with std::make_shared.
    std::optional<bool> waitForAnswer(uint64_t page, const std::function<void(Answer)>& ask);
    // Whether a script waits for an answer now; from any thread.
    bool isWaitingForAnswer() const { return waitingForAnswer_; }

    // Script work of every web view that waits or runs: tasks, and timers due within a moment (a
    // page polling for the bridge), but not a script that waits for a person's answer, nor the
    // work queued behind it. Whoever waits for the app to be idle reads it; callable from any thread.
    static size_t workInFlight();

    bool isCurrent() const;
    // The runtime when called on this thread (to run script at once instead of posting), else null.
    ScriptRuntime* currentRuntime() const { return isCurrent() ? runtime_ : nullptr; }
    void stop();

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Delayed {
        uint64_t token;
        Task task;
        bool counted;  // due within a moment: counts in workInFlight()
    };
    // A timer due within this long is work about to happen rather than a wait.
    static constexpr std::chrono::milliseconds kSoon{50};

    void run(RuntimeFactory factory);
    bool nextTask(Task& task, bool& counted);
    void answer(uint64_t question, bool value);
    // Wakes a wait for an answer after interrupts_ or firstLivePage_ changed.
    void wakeWaiters();
    // Takes the queued work out of workInFlight() (it waits behind a person's answer, or will never
    // run), or puts it back. Under mutex_.
    void holdBackQueue(bool held);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::multimap<TimePoint, Delayed> delayed_;
    uint64_t nextToken_ = 1;
    std::map<uint64_t, std::optional<bool>> answers_;  // questions asked and not yet done with
    std::set<uint64_t> uncounted_;  // questions whose waiting script is out of workInFlight()
    bool stopping_ = false;
    bool queueHeldBack_ = false;  // the queued work is out of workInFlight()
    std::atomic<uint64_t> interrupts_{0};
    std::atomic<uint64_t> firstLivePage_{0};
    std::atomic<bool> waitingForAnswer_{false};
    ScriptRuntime* runtime_ = nullptr;  // touched on the thread only
    bool runningCounted_ = false;       // touched on the thread only
    std::thread thread_;
};
