#include "platform/web/ScriptThread.h"

#include "platform/web/ScriptRuntime.h"

namespace {

std::atomic<size_t> workCounted{0};

}  // namespace

size_t ScriptThread::workInFlight()
{
    return workCounted;
}

ScriptThread::ScriptThread(RuntimeFactory factory)
    : thread_([this, factory = std::move(factory)]() mutable { run(std::move(factory)); })
{
}

ScriptThread::~ScriptThread()
{
    stop();
}

bool ScriptThread::post(Task task)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        tasks_.push_back(std::move(task));
        if (!queueHeldBack_)
            ++workCounted;
    }
    wake_.notify_one();
    return true;
}

uint64_t ScriptThread::postAfter(std::chrono::milliseconds delay, Task task)
{
    uint64_t token = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return 0;
        token = nextToken_++;
        bool soon = delay <= kSoon;
        delayed_.emplace(std::chrono::steady_clock::now() + delay, Delayed{token, std::move(task), soon});
        if (soon && !queueHeldBack_)
            ++workCounted;
    }
    wake_.notify_one();
    return token;
}

void ScriptThread::cancel(uint64_t token)
{
    std::lock_guard lock(mutex_);
    std::erase_if(delayed_, [this, token](const auto& entry) {
        if (entry.second.token != token)
            return false;
        if (entry.second.counted && !queueHeldBack_)
            --workCounted;
        return true;
    });
}

void ScriptThread::interrupt()
{
    ++interrupts_;
    wakeWaiters();
}

void ScriptThread::wakeWaiters()
{
    // Taking the lock orders the change before a waiter's check: the notification cannot fall
    // between its check and its wait.
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
}

void ScriptThread::abandonPagesBefore(uint64_t page)
{
    uint64_t live = firstLivePage_;
    while (live < page && !firstLivePage_.compare_exchange_weak(live, page)) {
    }
    interrupt();
}

std::optional<bool> ScriptThread::waitForAnswer(uint64_t page, const std::function<void(Answer)>& ask)
{
    uint64_t question = 0;
    uint64_t interrupts = interrupts_;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return std::nullopt;
        question = nextToken_++;
        answers_[question];
    }
    // Whoever drops the means to answer without answering has answered no: the script goes on.
    struct Reply {
        std::weak_ptr<ScriptThread> thread;
        uint64_t question = 0;
        ~Reply() { give(false); }
        void give(bool value)
        {
            if (auto alive = thread.lock())
                alive->answer(question, value);
        }
    };
    auto reply = std::make_shared<Reply>();
    reply->thread = weak_from_this();
    reply->question = question;
    // Only the means handed out may keep the reply: a copy kept here would outlive every drop.
    ask([reply = std::move(reply)](bool value) { reply->give(value); });
    std::unique_lock lock(mutex_);
    // Waiting for a person is no work in flight (what the question posted is on its way already);
    // an answer counts the script as work again as it is given, before this thread wakes.
    if (runningCounted_ && !answers_[question].has_value()) {
        uncounted_.insert(question);
        --workCounted;
    }
    // Nor is what waits behind it (a task posted to the page, a timer due): none of it runs before
    // the person answers.
    if (!answers_[question].has_value())
        holdBackQueue(true);
    waitingForAnswer_ = true;
    wake_.wait(lock, [&] {
        return stopping_ || interrupts_ != interrupts || isAbandoned(page) || answers_[question].has_value();
    });
    waitingForAnswer_ = false;
    holdBackQueue(false);
    if (uncounted_.erase(question))
        ++workCounted;
    std::optional<bool> answer = answers_[question];
    answers_.erase(question);
    return answer;
}

void ScriptThread::answer(uint64_t question, bool value)
{
    {
        std::lock_guard lock(mutex_);
        auto found = answers_.find(question);
        if (found == answers_.end() || found->second)
            return;
        found->second = value;
        if (uncounted_.erase(question))
            ++workCounted;
        holdBackQueue(false);
    }
    wake_.notify_all();
}

void ScriptThread::holdBackQueue(bool held)
{
    if (queueHeldBack_ == held)
        return;
    queueHeldBack_ = held;
    size_t queued = tasks_.size();
    for (const auto& [due, entry] : delayed_)
        queued += entry.counted ? 1 : 0;
    if (held)
        workCounted -= queued;
    else
        workCounted += queued;
}

bool ScriptThread::isCurrent() const
{
    return std::this_thread::get_id() == thread_.get_id();
}

void ScriptThread::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        holdBackQueue(true);
        tasks_.clear();
        delayed_.clear();
    }
    interrupt();
    wake_.notify_one();
    if (thread_.joinable() && !isCurrent())
        thread_.join();
}

// Waits for the next task that is due; false once the thread is stopping.
bool ScriptThread::nextTask(Task& task, bool& counted)
{
    std::unique_lock lock(mutex_);
    while (true) {
        if (stopping_)
            return false;
        if (!tasks_.empty()) {
            task = std::move(tasks_.front());
            tasks_.pop_front();
            counted = true;
            return true;
        }
        if (!delayed_.empty() && delayed_.begin()->first <= std::chrono::steady_clock::now()) {
            task = std::move(delayed_.begin()->second.task);
            counted = delayed_.begin()->second.counted;
            delayed_.erase(delayed_.begin());
            return true;
        }
        if (delayed_.empty()) {
            wake_.wait(lock);
            continue;
        }
        // A copy: stop() or cancel() may drop the entry while we wait.
        TimePoint due = delayed_.begin()->first;
        wake_.wait_until(lock, due);
    }
}

void ScriptThread::run(RuntimeFactory factory)
{
    std::unique_ptr<ScriptRuntime> runtime = factory(*this);
    runtime_ = runtime.get();
    Task task;
    while (nextTask(task, runningCounted_)) {
        task(*runtime);
        task = nullptr;  // what the task holds goes away on this thread
        if (runningCounted_)
            --workCounted;
    }
    // The runtime, and with it every script value, ends on its own thread.
    runtime_ = nullptr;
    runtime.reset();
}
