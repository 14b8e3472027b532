#include "platform/web/ScriptContext.h"

#include "platform/web/ScriptRuntime.h"
#include "platform/web/ScriptThread.h"

#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <future>
#include <utility>

ScriptContext::ScriptContext(std::weak_ptr<ScriptThread> thread, uint64_t page, std::string url)
    : thread_(std::move(thread)), page_(page), url_(std::move(url))
{
}

void ScriptContext::setObject(const std::string& name, ScriptObject object)
{
    std::shared_ptr<ScriptThread> thread = thread_.lock();
    if (!thread)
        return;
    thread->post([page = page_, name, object = std::move(object)](ScriptRuntime& runtime) mutable {
        runtime.setObject(page, name, std::move(object));
    });
}

namespace {

constexpr auto kLongestWait = std::chrono::seconds(3);

// Runs `work` on the script thread and waits for its result; at once when already there. A default
// result when the thread has stopped, or stops before the work runs.
template <typename Result>
Result runOnScriptThread(const std::weak_ptr<ScriptThread>& weakThread, std::function<Result(ScriptRuntime&)> work)
{
    std::shared_ptr<ScriptThread> thread = weakThread.lock();
    if (!thread)
        return Result();
    if (ScriptRuntime* runtime = thread->currentRuntime())
        return work(*runtime);

    auto result = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = result->get_future();
    thread->post([work = std::move(work), result](ScriptRuntime& runtime) { result->set_value(work(runtime)); });
    // Only the task holds the promise now: a task dropped by a stopping thread breaks it.
    result.reset();
    thread.reset();
    // A page's script may keep the thread busy up to the time limit: the caller waits less.
    if (answer.wait_for(kLongestWait) != std::future_status::ready)
        return Result();
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return Result();
    }
}

}  // namespace

void ScriptContext::postScript(const std::string& script)
{
    std::shared_ptr<ScriptThread> thread = thread_.lock();
    if (!thread)
        return;
    thread->post([page = page_, script](ScriptRuntime& runtime) { runtime.evaluate(page, script); });
}

Value ScriptContext::evaluateScript(const std::string& script)
{
    return runOnScriptThread<Value>(thread_, [page = page_, script](ScriptRuntime& runtime) {
        return runtime.evaluate(page, script);
    });
}

std::string ScriptContext::evaluateScriptToText(const std::string& script)
{
    return runOnScriptThread<std::string>(thread_, [page = page_, script](ScriptRuntime& runtime) {
        return runtime.evaluateToText(page, script);
    });
}

namespace {

// Hands a result to the main queue exactly once: a task that a stopping thread drops still answers
// (with nil), so that whoever waits for the completion is told.
class MainQueueCompletion {
public:
    explicit MainQueueCompletion(std::function<void(const Value&)> completion) : completion_(std::move(completion)) {}
    ~MainQueueCompletion() { complete(Value()); }
    MainQueueCompletion(const MainQueueCompletion&) = delete;
    MainQueueCompletion& operator=(const MainQueueCompletion&) = delete;

    void complete(Value result)
    {
        if (!completion_)
            return;
        MainQueue::post([completion = std::exchange(completion_, nullptr), result = std::move(result)] {
            completion(result);
        });
    }

private:
    std::function<void(const Value&)> completion_;
};

}  // namespace

void ScriptContext::evaluateScriptLater(const std::string& script, std::function<void(const Value& result)> completion)
{
    auto answer = std::make_shared<MainQueueCompletion>(std::move(completion));
    std::shared_ptr<ScriptThread> thread = thread_.lock();
    if (!thread)
        return;  // the answer is nil
    thread->post([page = page_, script, answer](ScriptRuntime& runtime) {
        answer->complete(runtime.evaluate(page, script));
    });
}
