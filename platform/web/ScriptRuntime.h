#pragma once

// ScriptRuntime runs the scripts of a web view's pages in JavaScriptCore. It lives on the view's
// ScriptThread and is used only there: one virtual machine for the view, a fresh context (global
// object) for every committed page. Each context gets a small DOM over the page's WebDocument
// (document, elements, window, location, history, timers, console, alert); what scripts ask of the
// view (navigations, alerts, console lines, the end of the page's scripts) goes to the Host, which
// hands it to the main thread.
//
// Every call names the page it is meant for; calls for a page that is no longer current do nothing.
// A script that runs longer than the time limit is terminated; the page carries on with its next
// script. A script is also ended at once when its thread is interrupted or its page abandoned
// (ScriptThread), and such a page starts no further script.

#include "platform/web/ScriptContext.h"
#include "platform/web/WebPage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _JSCContext JSCContext;
typedef struct _JSCValue JSCValue;
typedef struct _JSCVirtualMachine JSCVirtualMachine;

class ScriptThread;

// A navigation a page's script asked for.
struct ScriptNavigation {
    enum class Kind { Assign, Replace, Link, Form, Reload, History };
    Kind kind = Kind::Assign;
    std::string url;  // absolute
    std::string method = "GET";  // forms
    std::string body;  // forms sent by POST
    int historyDelta = 0;  // History: -1 is back
};

// A script of a page, ready to run: its text and the address it came from (for error lines).
struct PageScript {
    std::string source;
    std::string url;
};

class ScriptRuntime {
public:
    // Called on the script thread.
    struct Host {
        std::function<void(uint64_t page, ScriptNavigation navigation)> navigate;
        std::function<void(uint64_t page)> scriptsFinished;
        // kind is "alert", or the console level ("log", "warn", "error"); uncaught exceptions come
        // as "error".
        std::function<void(uint64_t page, std::string kind, std::string text)> message;
        // kind is "alert" or "confirm"; the answer is confirm's result. May wait for the person:
        // the time it takes does not count against the script's time limit.
        std::function<bool(uint64_t page, std::string kind, std::string text)> dialog;
    };

    // The longest a script may run before it is terminated, for every runtime of the process. Takes
    // effect only before the first runtime is made (the engine fixes its options then); returns
    // whether it took effect. The default is 10 seconds.
    static bool setTimeLimit(double seconds);

    ScriptRuntime(ScriptThread& thread, Host host);
    ~ScriptRuntime();
    ScriptRuntime(const ScriptRuntime&) = delete;
    ScriptRuntime& operator=(const ScriptRuntime&) = delete;

    // Makes `page` current with a new context, puts the setup into it, runs its scripts in order,
    // fires its load event and tells the host that its scripts are done.
    void loadPage(uint64_t page, std::shared_ptr<WebPage> webPage, const std::vector<PageScript>& scripts,
                  const PageScriptSetup& setup = {});

    void setObject(uint64_t page, const std::string& name, ScriptObject object);
    // The result as a Value, or as JavaScript's own text of it ("" for undefined and null).
    Value evaluate(uint64_t page, const std::string& script);
    std::string evaluateToText(uint64_t page, const std::string& script);
    // Clicks an element as a person would: its click handlers run, then a link is followed or a
    // form submitted unless a handler prevented it.
    void click(uint64_t page, int element);

    // Whether running scripts can be ended on request (the engine offers the hook); for tests.
    bool canInterrupt() const { return canInterrupt_; }

private:
    struct Function;
    class Entry;
    // The run of script in progress: when it began, the thread's interrupt count then, and whether
    // an interruption ended it.
    struct Run {
        std::chrono::steady_clock::time_point start;
        uint64_t interrupts = 0;
        bool interrupted = false;
    };

    static bool shouldTerminate(const struct OpaqueJSContext* context, void* runtime);
    static void rearm(const struct OpaqueJSContext* context, ScriptRuntime* runtime);
    using NativeCall = std::function<JSCValue*(const std::vector<JSCValue*>& arguments)>;

    void closePage();
    void installDom();
    void addDocumentFunctions(JSCValue* native);
    void addWindowFunctions(JSCValue* native);
    void addFunction(JSCValue* object, const char* name, NativeCall call);
    JSCValue* evaluateInPage(const std::string& script, const std::string& url);
    void callHook(const char* name, std::vector<JSCValue*> arguments);
    bool reportException();
    void fireTimer(uint64_t page, int timer);
    bool askPerson(const char* kind, const std::string& text);

    ScriptThread& thread_;
    Host host_;
    JSCVirtualMachine* vm_ = nullptr;
    JSCContext* context_ = nullptr;
    JSCValue* hooks_ = nullptr;
    uint64_t page_ = 0;
    std::shared_ptr<WebPage> webPage_;
    std::map<int, uint64_t> timers_;  // page timer id -> delayed task token
    bool canInterrupt_ = false;
    Run entry_;
    int entryDepth_ = 0;
};
