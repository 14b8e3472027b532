#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Tasks posted to any queue and not yet finished; a task's count ends after the task and what it
// captured are gone, so work it hands on (to the main queue) is posted before it stops counting.
std::atomic<size_t> queuedOrRunning{0};

}  // namespace

// Shared by the queue and its worker thread, so that a queue destroyed by one of its own tasks can
// leave the worker to finish alone.
struct DispatchQueue::Impl {
    std::string label;
    std::mutex mutex;
    std::condition_variable wakeup;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread worker;

    void runTasks()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                wakeup.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (tasks.empty())
                    return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            runGuarded(task);
            task = nullptr;
            --queuedOrRunning;
        }
    }

    void runGuarded(const Task& task) const
    {
        try {
            task();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "A task on queue \"%s\" threw: %s\n", label.c_str(), error.what());
        } catch (...) {
            std::fprintf(stderr, "A task on queue \"%s\" threw something that is not an exception\n", label.c_str());
        }
    }
};

namespace {

// The queue whose worker is the calling thread, if any.
thread_local const void* currentQueue = nullptr;

}  // namespace

DispatchQueue::DispatchQueue(std::string label) : impl_(std::make_shared<Impl>())
{
    impl_->label = std::move(label);
    impl_->worker = std::thread([impl = impl_] {
        currentQueue = impl.get();
        impl->runTasks();
    });
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        impl_->wakeup.notify_all();
    }
    // A queue cannot wait for its own thread; the worker keeps the shared state alive until done.
    if (isCurrent())
        impl_->worker.detach();
    else
        impl_->worker.join();
}

void DispatchQueue::async(Task task)
{
    ++queuedOrRunning;
    std::lock_guard lock(impl_->mutex);
    impl_->tasks.push_back(std::move(task));
    impl_->wakeup.notify_one();
}

void DispatchQueue::sync(const Task& task)
{
    if (isCurrent()) {
        impl_->runGuarded(task);
        return;
    }
    Semaphore done;
    async([&] {
        impl_->runGuarded(task);
        done.signal();
    });
    done.wait();
}

size_t DispatchQueue::tasksInFlight()
{
    return queuedOrRunning;
}

const std::string& DispatchQueue::label() const
{
    return impl_->label;
}

bool DispatchQueue::isCurrent() const
{
    return currentQueue == impl_.get();
}

DispatchQueue& DispatchQueue::global()
{
    // Never destroyed: background work may still be running while the process exits.
    static DispatchQueue* queue = new DispatchQueue("global");
    return *queue;
}
