/*
 * Keeps the recorded calls and an optional append-mode log under one mutex, and cancels answers
 * with a generation counter. postAnswer stamps each task with the current generation, clear()
 * bumps it, and the task runs only while the stamps still match.
 */
#include "platform/sdk/CallRecorder.h"

#include "platform/foundation/Clock.h"

void CallRecorder::record(std::string name, Value::Array arguments)
{
    std::lock_guard lock(mutex_);
    if (log_.is_open()) {
        Value line = Value::dictionary({{"time", Clock::now()}, {"call", name}, {"arguments", arguments}});
        // Flushed per line so that someone following the file sees each call as it happens.
        log_ << line.toJson() << '\n' << std::flush;
    }
    calls_.push_back({std::move(name), std::move(arguments)});
}

std::vector<RecordedCall> CallRecorder::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> CallRecorder::names() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const RecordedCall& call : calls_)
        names.push_back(call.name);
    return names;
}

void CallRecorder::clear()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
    log_.close();
    ++generation_;
}

void CallRecorder::postAnswer(Task answer)
{
    std::lock_guard lock(mutex_);
    // The task captures this, so the recorder must still exist when the main queue runs it.
    MainQueue::post([this, generation = generation_, answer = std::move(answer)] {
        // For example, a task posted at generation 3 does nothing if clear() has made it 4 by the
        // time the task runs.
        if (isCurrent(generation))
            answer();
    });
}

bool CallRecorder::isCurrent(unsigned generation) const
{
    std::lock_guard lock(mutex_);
    return generation == generation_;
}

bool CallRecorder::setLogFile(const std::string& path)
{
    std::lock_guard lock(mutex_);
    log_.close();
    // With an empty path, logging stays off and the answer is true.
    if (path.empty())
        return true;
    // The stream's error flags are reset before the new file is opened.
    log_.clear();
    log_.open(path, std::ios::app);
    return log_.is_open();
}
