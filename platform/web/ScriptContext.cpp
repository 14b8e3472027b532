#include "platform/web/ScriptContext.h"

#include "platform/web/ScriptRuntime.h"
#include "platform/web/ScriptThread.h"

#include <future>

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

Value ScriptContext::evaluateScript(const std::string& script)
{
    std::shared_ptr<ScriptThread> thread = thread_.lock();
    if (!thread)
        return Value();
    if (ScriptRuntime* runtime = thread->currentRuntime())
        return runtime->evaluate(page_, script);

    auto result = std::make_shared<std::promise<Value>>();
    std::future<Value> answer = result->get_future();
    thread->post([page = page_, script, result](ScriptRuntime& runtime) {
        result->set_value(runtime.evaluate(page, script));
    });
    // Only the task holds the promise now: a task dropped by a stopping thread breaks it.
    result.reset();
    thread.reset();
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return Value();
    }
}
