#pragma once

// ScriptContext is the handle through which the app reaches the script context of one page of a web
// view: the page's global object, to which it adds native objects ("cvapi"), and evaluation of
// script text. The context itself lives on the web view's script thread; the handle only posts to
// that thread, so it may be used from any thread. A handle belongs to the page that was current
// when it was taken: once the view has moved on to another page (or is gone), its operations do
// nothing and evaluation gives nil.
//
// Native functions run on the script thread. Their arguments arrive converted to Values: a missing
// argument is simply not in the list, undefined is nil, null is Value::null(), booleans, numbers
// (integral ones as integers), strings as such, arrays and plain objects as Value arrays and
// dictionaries (through JSON: functions and undefined members are left out). What a function
// returns goes back to the script the same way (nil as undefined); a C++ exception it throws reaches
// the script as an Error. A native function must never wait for the main thread: the main thread
// may itself be waiting in evaluateScript.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ScriptThread;

using ScriptFunction = std::function<Value(const std::vector<Value>& arguments)>;
using ScriptObject = std::map<std::string, ScriptFunction>;

// What a web view puts into each page before the page's own scripts run: global objects, then a
// script of its own (which may build on them).
struct PageScriptSetup {
    std::map<std::string, ScriptObject> objects;
    std::string script;
};

class ScriptContext {
public:
    ScriptContext(std::weak_ptr<ScriptThread> thread, uint64_t page, std::string url);

    // The address of the page this context belongs to; safe from any thread.
    const std::string& url() const { return url_; }

    // Sets the page's global `name` to an object with these methods.
    void setObject(const std::string& name, ScriptObject object);

    // Runs script text in the page and gives its result converted as the arguments above are. From
    // another thread this waits for the script thread, 3 seconds at the most (nil after that: a
    // page's script may keep the thread busy); on the script thread it runs at once.
    Value evaluateScript(const std::string& script);
    // Runs script text in the page later, on the script thread; nothing waits and the result is
    // dropped.
    void postScript(const std::string& script);
    // Runs script text in the page later, on the script thread, and hands its result to `completion`
    // on the main queue (nil when the page has gone or the script failed). Nothing waits; a page
    // whose script thread stays busy may never answer.
    void evaluateScriptLater(const std::string& script, std::function<void(const Value& result)> completion);
    // The same, with the result as JavaScript's own text of it ("" for undefined, null and failures).
    std::string evaluateScriptToText(const std::string& script);

private:
    std::weak_ptr<ScriptThread> thread_;
    uint64_t page_;
    std::string url_;
};
