#include "platform/web/ScriptRuntime.h"

#include "platform/foundation/AsciiText.h"
#include "platform/foundation/HttpCookieStorage.h"
#include "platform/foundation/Url.h"
#include "platform/web/ScriptThread.h"
#include "platform/web/WebDomScript.h"

#include <JavaScriptCore/JSContextRef.h>
#include <dlfcn.h>
#include <jsc/jsc.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>

#if defined(__SANITIZE_THREAD__)
#define CORVEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVEL_THREAD_SANITIZER 1
#endif
#endif

#ifdef CORVEL_THREAD_SANITIZER
// JavaScriptCore and the GLib beneath it are not built for ThreadSanitizer: their own locks (parking
// lots, bit locks, slice magazines) are invisible to it, which makes every hand-over inside them look
// like a race. The calls these libraries make into the C library are ignored; our own code that
// scripts call is still checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libjavascriptcoregtk-4.1.so.0\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n";
}
#endif

namespace {

std::atomic<double> timeLimitSeconds{10.0};
std::atomic<bool> engineConfigured{false};

// How often, in script run time, a running script is asked whether it must end.
constexpr double kTerminationCheckSeconds = 0.02;

using ShouldTerminate = bool (*)(JSContextRef, void*);

// The engine's execution-time hook: after every `kTerminationCheckSeconds` that a script runs
// without a break, the engine calls `check`, which ends the script by answering true. The GLib API
// does not offer it, so it is reached through the engine's C API, looked up at run time; false when
// this engine lacks it (scripts then end only at the engine-wide time limit).
using SetTimeLimit = void (*)(JSContextGroupRef, double, ShouldTerminate, void*);
const SetTimeLimit setExecutionTimeLimit = reinterpret_cast<SetTimeLimit>(dlsym(RTLD_DEFAULT, "JSContextGroupSetExecutionTimeLimit"));

bool installTerminationCheck(JSCContext* context, ShouldTerminate check, void* data)
{
    using ContextOf = JSGlobalContextRef (*)(JSCContext*);
    static const auto contextOf = reinterpret_cast<ContextOf>(dlsym(RTLD_DEFAULT, "_Z22jscContextGetJSContextP11_JSCContext"));
    if (!contextOf || !setExecutionTimeLimit)
        return false;
    JSGlobalContextRef global = contextOf(context);
    if (!global)
        return false;
    setExecutionTimeLimit(JSContextGetGroup(global), kTerminationCheckSeconds, check, data);
    return true;
}

// Engine options are process-wide and frozen once the first virtual machine exists.
void configureEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jsc_options_set_uint("watchdog", guint(std::lround(timeLimitSeconds.load() * 1000)));
        // The watchdog stops a script by a check the script passes in its loops, not by a signal:
        // a signal can be held back indefinitely when the process runs under a sanitizer.
        jsc_options_set_boolean("usePollingTraps", TRUE);
        engineConfigured = true;
    });
}

// Owns one reference to a GObject of the engine.
template <typename T> struct Ref {
    T* object = nullptr;
    explicit Ref(T* adopted = nullptr) : object(adopted) {}
    ~Ref()
    {
        if (object)
            g_object_unref(object);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return object; }
    T* release() { return std::exchange(object, nullptr); }
};

std::string takeString(char* text)
{
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// The code unit of the "\uXXXX" escape at `at`, or -1 when there is none.
int escapedUnit(std::string_view json, size_t at)
{
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        int digit = asciiHexValue(json[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The engine's JSON with each lone surrogate made U+FFFD, as a browser's encoder does. A script
// string may hold any UTF-16 units; JSON.stringify writes a unit without its pair as an escape,
// which no JSON reader takes, so one bad unit would lose the whole value.
std::string withLoneSurrogatesReplaced(std::string_view json)
{
    std::string result;
    result.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        if (json[i] != '\\') {
            result += json[i];
            continue;
        }
        int unit = escapedUnit(json, i);
        if (unit < 0) {  // another escape: copied whole, so that "\\u" is not taken for one
            result.append(json.substr(i, 2));
            ++i;
            continue;
        }
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        int next = high ? escapedUnit(json, i + 6) : -1;
        if (high && next >= 0xDC00 && next <= 0xDFFF) {
            result.append(json.substr(i, 12));
            i += 11;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            result += "\\ufffd";
            i += 5;
        } else {
            result.append(json.substr(i, 6));
            i += 5;
        }
    }
    return result;
}

// A script value as JSON that a reader takes; nothing when the engine cannot write it (a cycle, a
// big integer, a function).
std::optional<Value> valueOfJson(JSCValue* value)
{
    char* json = jsc_value_to_json(value, 0);
    if (!json) {
        // An exception without a message is the engine ending the script (its page was left, or
        // its time is up): cleared, the script would run on with nothing left to end it.
        JSCContext* context = jsc_value_get_context(value);
        JSCException* exception = jsc_context_get_exception(context);
        if (!exception || jsc_exception_get_message(exception))
            jsc_context_clear_exception(context);
        return std::nullopt;
    }
    return Value::fromJson(withLoneSurrogatesReplaced(takeString(json)));
}

// A script string as UTF-8. The engine's own conversion stops at a lone surrogate; the JSON road
// keeps the rest.
std::string textOfString(JSCValue* value)
{
    std::optional<Value> text = valueOfJson(value);
    if (text && text->isString())
        return text->asString();
    return takeString(jsc_value_to_string(value));
}

std::string stringOf(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return {};
    if (jsc_value_is_string(value))
        return textOfString(value);
    return takeString(jsc_value_to_string(value));
}

JSCValue* arg(const std::vector<JSCValue*>& arguments, size_t index)
{
    return index < arguments.size() ? arguments[index] : nullptr;
}

int intOf(JSCValue* value)
{
    return value && jsc_value_is_number(value) ? jsc_value_to_int32(value) : 0;
}

Value toValue(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_function(value))
        return Value();
    if (jsc_value_is_null(value))
        return Value::null();
    if (jsc_value_is_boolean(value))
        return Value(bool(jsc_value_to_boolean(value)));
    if (jsc_value_is_number(value)) {
        double number = jsc_value_to_double(value);
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
            return Value(static_cast<long long>(number));
        return Value(number);
    }
    if (jsc_value_is_string(value))
        return Value(textOfString(value));
    // Arrays and objects go through JSON; what JSON cannot write (cycles, big integers) is nil.
    return valueOfJson(value).value_or(Value());
}

JSCValue* toScript(JSCContext* context, const Value& value)
{
    switch (value.type()) {
    case Value::Type::Nil:
        return jsc_value_new_undefined(context);
    case Value::Type::Null:
        return jsc_value_new_null(context);
    case Value::Type::Boolean:
        return jsc_value_new_boolean(context, value.asBool());
    case Value::Type::Integer:
    case Value::Type::Double:
        return jsc_value_new_number(context, value.asDouble());
    case Value::Type::String:
        return jsc_value_new_string(context, value.asString().c_str());
    default:
        return jsc_value_new_from_json(context, value.toJson().c_str());
    }
}

ScriptNavigation::Kind navigationKind(const std::string& name)
{
    if (name == "replace")
        return ScriptNavigation::Kind::Replace;
    if (name == "link")
        return ScriptNavigation::Kind::Link;
    if (name == "form")
        return ScriptNavigation::Kind::Form;
    if (name == "reload")
        return ScriptNavigation::Kind::Reload;
    return ScriptNavigation::Kind::Assign;
}

}  // namespace

// A native function's C++ body, handed to the engine as the function's user data.
struct ScriptRuntime::Function {
    NativeCall call;

    static JSCValue* invoke(GPtrArray* arguments, gpointer data)
    {
        auto* self = static_cast<Function*>(data);
        std::vector<JSCValue*> list;
        for (guint i = 0; arguments && i < arguments->len; ++i)
            list.push_back(static_cast<JSCValue*>(g_ptr_array_index(arguments, i)));
        try {
            return self->call(list);
        } catch (const std::exception& error) {
            jsc_context_throw(jsc_context_get_current(), error.what());
        } catch (...) {
            jsc_context_throw(jsc_context_get_current(), "native function failed");
        }
        return jsc_value_new_undefined(jsc_context_get_current());
    }
    static void destroy(gpointer data) { delete static_cast<Function*>(data); }
};

bool ScriptRuntime::setTimeLimit(double seconds)
{
    if (engineConfigured || !(seconds > 0))
        return false;
    timeLimitSeconds = seconds;
    return true;
}

ScriptRuntime::ScriptRuntime(ScriptThread& thread, Host host) : thread_(thread), host_(std::move(host))
{
    configureEngine();
    vm_ = jsc_virtual_machine_new();
    // The check belongs to the virtual machine: every page's context made in it later has it too.
    Ref<JSCContext> first(jsc_context_new_with_virtual_machine(vm_));
    canInterrupt_ = installTerminationCheck(first.get(), &ScriptRuntime::shouldTerminate, this);
}

bool ScriptRuntime::shouldTerminate(JSContextRef context, void* runtime)
{
    auto* self = static_cast<ScriptRuntime*>(runtime);
    if (self->thread_.interruptCount() != self->entry_.interrupts || self->thread_.isAbandoned(self->page_)) {
        self->entry_.interrupted = true;
        return true;
    }
    auto ranFor = std::chrono::steady_clock::now() - self->entry_.start;
    if (ranFor >= std::chrono::duration<double>(timeLimitSeconds.load()))
        return true;
    rearm(context, self);
    return false;
}

// The engine calls the check once per arming: it is armed again for the next interval of the same run.
void ScriptRuntime::rearm(JSContextRef context, ScriptRuntime* self)
{
    setExecutionTimeLimit(JSContextGetGroup(context), kTerminationCheckSeconds, &ScriptRuntime::shouldTerminate, self);
}

// Marks where the engine is entered, so that the termination check measures one run of script and
// sees only interruptions asked for during it. Scripts entered from inside a script belong to the
// outer run.
class ScriptRuntime::Entry {
public:
    explicit Entry(ScriptRuntime& runtime) : runtime_(runtime), outermost_(runtime.entryDepth_++ == 0)
    {
        if (outermost_)
            runtime_.entry_ = {std::chrono::steady_clock::now(), runtime_.thread_.interruptCount(), false};
    }
    ~Entry() { --runtime_.entryDepth_; }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    ScriptRuntime& runtime_;
    bool outermost_;
};

ScriptRuntime::~ScriptRuntime()
{
    closePage();
    g_object_unref(vm_);
}

void ScriptRuntime::closePage()
{
    for (const auto& [id, token] : timers_)
        thread_.cancel(token);
    timers_.clear();
    if (hooks_)
        g_object_unref(std::exchange(hooks_, nullptr));
    if (context_)
        g_object_unref(std::exchange(context_, nullptr));
    webPage_.reset();
    page_ = 0;
}

void ScriptRuntime::loadPage(uint64_t page, std::shared_ptr<WebPage> webPage, const std::vector<PageScript>& scripts,
                             const PageScriptSetup& setup)
{
    closePage();
    page_ = page;
    webPage_ = std::move(webPage);
    context_ = jsc_context_new_with_virtual_machine(vm_);
    installDom();
    for (const auto& [name, object] : setup.objects)
        setObject(page, name, object);
    if (!setup.script.empty()) {
        Ref<JSCValue> ignored(evaluateInPage(setup.script, "corvel:setup"));
        reportException();
    }
    // A page that is left, or a view that goes, while its scripts run starts none of the rest.
    uint64_t interrupts = thread_.interruptCount();
    auto left = [&] { return thread_.interruptCount() != interrupts || thread_.isAbandoned(page); };
    for (const PageScript& script : scripts) {
        if (left())
            break;
        Ref<JSCValue> ignored(evaluateInPage(script.source, script.url));
        reportException();
    }
    if (!left())
        callHook("load", {});
    if (host_.scriptsFinished)
        host_.scriptsFinished(page);
}

JSCValue* ScriptRuntime::evaluateInPage(const std::string& script, const std::string& url)
{
    Entry entry(*this);
    return jsc_context_evaluate_with_source_uri(context_, script.c_str(), gssize(script.size()), url.c_str(), 1);
}

// Hands an uncaught exception to the host as a console error; a script ended by the time limit
// has no message of its own.
bool ScriptRuntime::reportException()
{
    JSCException* exception = jsc_context_get_exception(context_);
    if (!exception)
        return false;
    std::string text = takeString(jsc_exception_report(exception));
    bool terminated = text.empty() || jsc_exception_get_message(exception) == nullptr;
    jsc_context_clear_exception(context_);
    if (terminated && std::exchange(entry_.interrupted, false))
        return true;  // ended because the view moved on: nobody is there to read about it
    if (terminated)
        text = "script terminated: it ran longer than the time limit";
    if (host_.message)
        host_.message(page_, "error", text);
    return true;
}

void ScriptRuntime::callHook(const char* name, std::vector<JSCValue*> arguments)
{
    if (!hooks_)
        return;
    Ref<JSCValue> hook(jsc_value_object_get_property(hooks_, name));
    Entry entry(*this);
    Ref<JSCValue> result(jsc_value_function_callv(hook.get(), guint(arguments.size()), arguments.data()));
    reportException();
}

void ScriptRuntime::addFunction(JSCValue* object, const char* name, NativeCall call)
{
    auto* function = new Function{std::move(call)};
    Ref<JSCValue> value(jsc_value_new_function_variadic(context_, name, G_CALLBACK(&Function::invoke), function,
                                                        &Function::destroy, JSC_TYPE_VALUE));
    jsc_value_object_set_property(object, name, value.get());
}

void ScriptRuntime::installDom()
{
    Ref<JSCValue> native(jsc_value_new_object(context_, nullptr, nullptr));
    addDocumentFunctions(native.get());
    addWindowFunctions(native.get());

    Ref<JSCValue> builder(evaluateInPage(kWebDomScript, "corvel:dom"));
    if (reportException() || !jsc_value_is_function(builder.get()))
        return;
    JSCValue* arguments[] = {native.get()};
    hooks_ = jsc_value_function_callv(builder.get(), 1, arguments);
    if (reportException() && hooks_)
        g_object_unref(std::exchange(hooks_, nullptr));
}

// What the DOM reads and writes of the page's document. Element indexes from scripts are checked
// before use: a stale or forged one reads as nothing.
void ScriptRuntime::addDocumentFunctions(JSCValue* native)
{
    JSCContext* context = context_;
    std::shared_ptr<WebPage> page = webPage_;
    auto text = [context](std::string value) { return jsc_value_new_string(context, value.c_str()); };
    auto number = [context](double value) { return jsc_value_new_number(context, value); };
    auto nothing = [context] { return jsc_value_new_undefined(context); };
    auto indexes = [context](const std::vector<int>& list) {
        Ref<JSCValue> array(jsc_value_new_array(context, G_TYPE_NONE));
        for (size_t i = 0; i < list.size(); ++i) {
            Ref<JSCValue> item(jsc_value_new_number(context, list[i]));
            jsc_value_object_set_property_at_index(array.get(), guint(i), item.get());
        }
        return array.release();
    };
    auto element = [page](JSCValue* value) {
        int index = intOf(value);
        return page->read([index](const WebDocument& d) { return index >= 0 && index < int(d.elements().size()); })
                   ? index
                   : -1;
    };

    addFunction(native, "title", [=](auto&) { return text(page->read([](auto& d) { return d.title(); })); });
    addFunction(native, "setTitle", [=](auto& a) {
        page->write([&](auto& d) { d.setTitle(stringOf(arg(a, 0))); });
        return nothing();
    });
    addFunction(native, "byId", [=](auto& a) {
        return number(page->read([&](auto& d) { return d.elementById(stringOf(arg(a, 0))); }));
    });
    addFunction(native, "byTag", [=](auto& a) {
        std::string tag = stringOf(arg(a, 0));
        int within = element(arg(a, 1));
        return indexes(page->read([&](const WebDocument& d) {
            std::vector<int> found;
            for (int i : d.elementsByTag(tag)) {
                if (within >= 0 && i > within && i < d.elements()[within].end)
                    found.push_back(i);
            }
            return found;
        }));
    });
    addFunction(native, "byName", [=](auto& a) {
        std::string name = stringOf(arg(a, 0));
        return indexes(page->read([&](const WebDocument& d) {
            std::vector<int> found;
            for (int i : d.elementsByTag("*")) {
                if (!name.empty() && d.elements()[i].attribute("name") == name)
                    found.push_back(i);
            }
            return found;
        }));
    });
    addFunction(native, "tag", [=](auto& a) {
        int i = element(arg(a, 0));
        return text(i < 0 ? "" : page->read([i](auto& d) { return d.elements()[i].tag; }));
    });
    addFunction(native, "parent", [=](auto& a) {
        int i = element(arg(a, 0));
        return number(i < 0 ? -1 : page->read([i](auto& d) { return d.elements()[i].parent; }));
    });
    addFunction(native, "attribute", [=](auto& a) -> JSCValue* {
        int i = element(arg(a, 0));
        std::string name = stringOf(arg(a, 1));
        auto found = page->read([&](const WebDocument& d) -> std::optional<std::string> {
            if (i < 0 || !d.elements()[i].attributes.count(name))
                return std::nullopt;
            return d.elements()[i].attributes.at(name);
        });
        return found ? text(*found) : jsc_value_new_null(context);
    });
    addFunction(native, "setAttribute", [=](auto& a) {
        int i = element(arg(a, 0));
        page->write([&](auto& d) { d.setAttribute(i, stringOf(arg(a, 1)), stringOf(arg(a, 2))); });
        return nothing();
    });
    addFunction(native, "value", [=](auto& a) {
        int i = element(arg(a, 0));
        return text(i < 0 ? "" : page->read([i](auto& d) { return d.elements()[i].value; }));
    });
    addFunction(native, "setValue", [=](auto& a) {
        int i = element(arg(a, 0));
        page->write([&](auto& d) { d.setValue(i, stringOf(arg(a, 1))); });
        return nothing();
    });
    addFunction(native, "text", [=](auto& a) {
        int i = element(arg(a, 0));
        return text(page->read([i](auto& d) { return d.innerText(i); }));
    });
    addFunction(native, "setText", [=](auto& a) {
        int i = element(arg(a, 0));
        page->write([&](auto& d) { d.setInnerText(i, stringOf(arg(a, 1))); });
        return nothing();
    });
}

// What the window asks of the view: its address, navigations, timers, the console and alerts.
void ScriptRuntime::addWindowFunctions(JSCValue* native)
{
    std::shared_ptr<WebPage> page = webPage_;
    auto text = [context = context_](std::string value) { return jsc_value_new_string(context, value.c_str()); };
    addFunction(native, "url", [=](auto&) { return text(page->url()); });
    addFunction(native, "resolve", [=](auto& a) {
        // A page writes its links as people do (an international host, text beyond ASCII): the
        // reference goes out as the app writes any address, escaped once, without the spaces
        // around it, as in a browser.
        std::string raw = stringOf(arg(a, 0));
        size_t begin = raw.find_first_not_of(" \t\n\r\f");
        size_t end = raw.find_last_not_of(" \t\n\r\f");
        std::string reference =
            begin == std::string::npos ? std::string() : Url::escapedOnce(raw.substr(begin, end + 1 - begin));
        std::optional<Url> base = Url::parse(page->url());
        std::optional<Url> resolved = base ? base->resolve(reference) : Url::parse(reference);
        return text(resolved ? resolved->absoluteString() : "");
    });
    // document.cookie: the shared cookies of the page's address that scripts may see.
    addFunction(native, "cookie", [=](auto&) {
        std::optional<Url> url = Url::parse(page->url());
        std::vector<HttpCookie> cookies;
        if (url)
            cookies = HttpCookieStorage::shared().cookiesForURL(*url);
        std::erase_if(cookies, [](const HttpCookie& cookie) { return cookie.httpOnly; });
        return text(HttpCookie::requestHeader(cookies));
    });
    addFunction(native, "setCookie", [=, context = context_](auto& a) {
        std::optional<Url> url = Url::parse(page->url());
        std::optional<HttpCookie> cookie = url ? HttpCookie::fromSetCookie(stringOf(arg(a, 0)), *url) : std::nullopt;
        if (cookie)
            HttpCookieStorage::shared().setCookieFromScript(*cookie);
        return jsc_value_new_undefined(context);
    });
    addFunction(native, "navigate", [this](auto& a) {
        ScriptNavigation navigation{navigationKind(stringOf(arg(a, 0))), stringOf(arg(a, 1)), stringOf(arg(a, 2)),
                                    stringOf(arg(a, 3))};
        if (navigation.method.empty())
            navigation.method = "GET";
        if (host_.navigate)
            host_.navigate(page_, std::move(navigation));
        return jsc_value_new_undefined(context_);
    });
    addFunction(native, "history", [this](auto& a) {
        ScriptNavigation navigation;
        navigation.kind = ScriptNavigation::Kind::History;
        navigation.historyDelta = intOf(arg(a, 0));
        if (navigation.historyDelta != 0 && host_.navigate)
            host_.navigate(page_, std::move(navigation));
        return jsc_value_new_undefined(context_);
    });
    addFunction(native, "schedule", [this](auto& a) {
        int timer = intOf(arg(a, 0));
        auto delay = std::chrono::milliseconds(std::max(0, intOf(arg(a, 1))));
        uint64_t page = page_;
        timers_[timer] =
            thread_.postAfter(delay, [page, timer](ScriptRuntime& runtime) { runtime.fireTimer(page, timer); });
        return jsc_value_new_undefined(context_);
    });
    addFunction(native, "unschedule", [this](auto& a) {
        auto found = timers_.find(intOf(arg(a, 0)));
        if (found != timers_.end()) {
            thread_.cancel(found->second);
            timers_.erase(found);
        }
        return jsc_value_new_undefined(context_);
    });
    addFunction(native, "log", [this](auto& a) {
        if (host_.message)
            host_.message(page_, stringOf(arg(a, 0)), stringOf(arg(a, 1)));
        return jsc_value_new_undefined(context_);
    });
    addFunction(native, "alert", [this](auto& a) {
        askPerson("alert", stringOf(arg(a, 0)));
        return jsc_value_new_undefined(context_);
    });
    addFunction(native, "confirm", [this](auto& a) {
        return jsc_value_new_boolean(context_, askPerson("confirm", stringOf(arg(a, 0))));
    });
}

bool ScriptRuntime::askPerson(const char* kind, const std::string& text)
{
    if (!host_.dialog)
        return true;
    // A run that has been told to end (its page left, the view going) asks nobody any more: its
    // next loop check ends it.
    if (thread_.interruptCount() != entry_.interrupts || thread_.isAbandoned(page_))
        return false;
    bool answer = host_.dialog(page_, kind, text);
    // The person's time is not the script's: its run starts again from here.
    entry_.start = std::chrono::steady_clock::now();
    return answer;
}

void ScriptRuntime::fireTimer(uint64_t page, int timer)
{
    if (page != page_ || !timers_.erase(timer) || thread_.isAbandoned(page))
        return;
    Ref<JSCValue> id(jsc_value_new_number(context_, timer));
    callHook("fire", {id.get()});
}

void ScriptRuntime::setObject(uint64_t page, const std::string& name, ScriptObject object)
{
    if (page != page_ || !context_)
        return;
    Ref<JSCValue> target(jsc_value_new_object(context_, nullptr, nullptr));
    JSCContext* context = context_;
    for (auto& [method, function] : object) {
        addFunction(target.get(), method.c_str(), [context, function = std::move(function)](auto& arguments) {
            std::vector<Value> values;
            for (JSCValue* argument : arguments)
                values.push_back(toValue(argument));
            return toScript(context, function ? function(values) : Value());
        });
    }
    jsc_context_set_value(context_, name.c_str(), target.get());
}

Value ScriptRuntime::evaluate(uint64_t page, const std::string& script)
{
    if (page != page_ || !context_)
        return Value();
    Ref<JSCValue> result(evaluateInPage(script, webPage_->url()));
    if (reportException())
        return Value();
    return toValue(result.get());
}

std::string ScriptRuntime::evaluateToText(uint64_t page, const std::string& script)
{
    if (page != page_ || !context_)
        return {};
    Ref<JSCValue> result(evaluateInPage(script, webPage_->url()));
    if (reportException())
        return {};
    return stringOf(result.get());
}

void ScriptRuntime::click(uint64_t page, int element)
{
    if (page != page_ || thread_.isAbandoned(page))
        return;
    Ref<JSCValue> index(jsc_value_new_number(context_, element));
    callHook("click", {index.get()});
}
