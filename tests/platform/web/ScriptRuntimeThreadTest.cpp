/*
 * Drives ScriptRuntime on its own ScriptThread the way a web view would. The fixture parses a page
 * and posts loadPage with the page's inline scripts followed by any extra ones. It then waits for
 * the host's finished callback for that page. The host callbacks append to a shared Reports object
 * under its mutex and notify waiters; tests wait on it with a ten-second bound. ScriptContext
 * evaluates scripts and installs native objects for one page id from the test thread. The tests
 * cover script order, bridge argument conversion, navigation, timers, cut-off scripts, stale
 * contexts and stopping.
 */
#include "platform/web/ScriptContext.h"
#include "platform/web/ScriptRuntime.h"
#include "platform/web/ScriptThread.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runaway scripts in these tests are cut off after half a second.
const bool kShortTimeLimit = ScriptRuntime::setTimeLimit(0.5);

// What the runtime reported to its host, filled on the script thread and awaited by the test.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint64_t> finishedPages;
    std::vector<ScriptNavigation> navigations;
    std::vector<std::pair<std::string, std::string>> messages;

    // Returns false after ten seconds, so a stalled runtime fails the test instead of hanging it.
    template <typename Condition> bool waitFor(Condition condition)
    {
        std::unique_lock lock(mutex);
        // The condition is rechecked under the mutex on each notification, so it reads the vectors
        // safely.
        return changed.wait_for(lock, 10s, [&] { return condition(); });
    }
};

class ScriptRuntimeThreadTest : public ::testing::Test {
protected:
    ScriptRuntimeThreadTest()
    {
        // The callbacks capture this copy of the shared pointer, so they keep Reports alive on
        // their own rather than through the fixture.
        auto reports = reports_;
        // The factory receives the thread and returns the runtime with its host; the tests reach
        // the runtime only through posted tasks.
        thread_ = std::make_shared<ScriptThread>([reports](ScriptThread& thread) {
            ScriptRuntime::Host host;
            host.scriptsFinished = [reports](uint64_t page) {
                std::lock_guard lock(reports->mutex);
                reports->finishedPages.push_back(page);
                // Each append wakes every waiter so its condition is rechecked.
                reports->changed.notify_all();
            };
            host.navigate = [reports](uint64_t, ScriptNavigation navigation) {
                std::lock_guard lock(reports->mutex);
                reports->navigations.push_back(std::move(navigation));
                reports->changed.notify_all();
            };
            host.message = [reports](uint64_t, std::string kind, std::string text) {
                std::lock_guard lock(reports->mutex);
                reports->messages.emplace_back(std::move(kind), std::move(text));
                reports->changed.notify_all();
            };
            return std::make_unique<ScriptRuntime>(thread, std::move(host));
        });
    }
    // Stopping in the destructor ends the thread before the members it reports into are destroyed;
    // a test that already stopped it leads to a second stop call here.
    ~ScriptRuntimeThreadTest() override { thread_->stop(); }

    // Loads a page with these scripts and waits until they have run; gives the page's context.
    ScriptContext load(const std::string& html, std::vector<PageScript> extraScripts = {},
                       const std::string& url = "http://pages.test/dir/page.html")
    {
        WebDocument document = WebDocument::parse(html);
        std::vector<PageScript> scripts;
        // Inline scripts take the page's address as their source and keep document order; extra
        // scripts run after them.
        for (const WebScript& script : document.scripts())
            scripts.push_back({script.source, url});
        for (PageScript& script : extraScripts)
            scripts.push_back(std::move(script));
        page_ = std::make_shared<WebPage>(url, std::move(document));
        // Each load gets the next id (1, 2, ...), which the finished report and the returned
        // context are matched against.
        uint64_t id = ++pageId_;
        thread_->post([id, page = page_, scripts](ScriptRuntime& runtime) { runtime.loadPage(id, page, scripts); });
        // Only this page's finished report counts; one left over from an earlier page does not.
        EXPECT_TRUE(reports_->waitFor([&] {
            return !reports_->finishedPages.empty() && reports_->finishedPages.back() == id;
        }));
        return ScriptContext(thread_, id, url);
    }

    std::vector<std::pair<std::string, std::string>> messages()
    {
        // Copied under the lock, since the script thread may still be appending.
        std::lock_guard lock(reports_->mutex);
        return reports_->messages;
    }

    std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
    std::shared_ptr<ScriptThread> thread_;
    std::shared_ptr<WebPage> page_;
    uint64_t pageId_ = 0;
};

TEST_F(ScriptRuntimeThreadTest, ScriptsRunInDocumentOrderOverTheDocument)
{
    ScriptContext context = load(R"(
        <title>First</title>
        <script>var order = ['inline 1'];</script>
        <p id="note">Hello <b>there</b></p>
        <input id="name" value="Ann">
        <script>
            order.push('inline 2');
            document.title = 'Second';
            document.getElementById('note').innerText = 'Changed';
            document.getElementById('name').value = document.getElementById('name').value + ' Lee';
        </script>)",
                                 {{"order.push('linked');", "http://pages.test/a.js"}});

    // Both inline scripts ran before the linked one added as an extra, which gives this order.
    EXPECT_EQ(context.evaluateScript("order.join(',')"), Value("inline 1,inline 2,linked"));
    // read inspects the document directly, so the script's edits are shown to reach the shared
    // document itself.
    EXPECT_EQ(page_->read([](auto& d) { return d.title(); }), "Second");
    EXPECT_EQ(page_->read([](auto& d) { return d.innerText(d.elementById("note")); }), "Changed");
    EXPECT_EQ(context.evaluateScript("document.getElementById('name').value"), Value("Ann Lee"));
    EXPECT_EQ(context.evaluateScript("document.getElementById('missing')"), Value::null());
    // Repeated lookups give the same script object for one element.
    EXPECT_EQ(context.evaluateScript("document.getElementById('note') === document.getElementById('note')"),
              Value(true));
}

TEST_F(ScriptRuntimeThreadTest, BridgeCallsArriveOnTheScriptThreadWithConvertedArguments)
{
    ScriptContext context = load("<p>bridge</p>");
    struct Call {
        std::thread::id thread;
        std::vector<Value> arguments;
    };
    auto calls = std::make_shared<std::vector<Call>>();  // written and read on the script thread only
    // record notes the calling thread and its arguments and returns {ok: true}, which the last
    // statement reads back.
    context.setObject("cvapi", {{"record", [calls](const std::vector<Value>& arguments) {
                                     calls->push_back({std::this_thread::get_id(), arguments});
                                     return Value(Value::Dictionary{{"ok", Value(true)}});
                                 }}});

    // Four calls: one with every kind of value, one with no arguments, one with a self-referencing
    // object and a function, and one whose result is read.
    Value returned = context.evaluateScript(
        "cvapi.record(undefined, null, 7, 2.5, 'text', false, {a: 1, b: [1, 'x'], skipped: undefined, f() {}},"
        "             [1, null]);"
        "cvapi.record();"
        "var cycle = {}; cycle.self = cycle; cvapi.record(cycle, function () {});"
        "cvapi.record().ok");

    EXPECT_EQ(returned, Value(true));
    std::vector<Call> seen;
    thread_->post([calls, &seen](ScriptRuntime&) { seen = *calls; });
    context.evaluateScript("0");  // waits for the copy above, posted before it
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NE(seen[0].thread, std::this_thread::get_id());
    // undefined becomes Value(); object members that are undefined or functions are dropped from
    // the dictionary.
    const std::vector<Value> expected = {
        Value(), Value::null(), Value(7), Value(2.5), Value("text"), Value(false),
        Value(Value::Dictionary{{"a", Value(1)}, {"b", Value::array({Value(1), Value("x")})}}),
        Value::array({Value(1), Value::null()})};
    EXPECT_EQ(seen[0].arguments, expected);
    EXPECT_TRUE(seen[0].arguments[0].isNil());  // undefined and null stay apart
    EXPECT_TRUE(seen[0].arguments[1].isNull());
    EXPECT_TRUE(seen[0].arguments[2].isInteger());
    EXPECT_TRUE(seen[1].arguments.empty());  // missing arguments are simply absent
    // The cyclic object and the function both arrive as Value().
    EXPECT_EQ(seen[2].arguments, (std::vector<Value>{Value(), Value()}));
}

TEST_F(ScriptRuntimeThreadTest, NativeFailureBecomesAScriptErrorTheCallerCanCatch)
{
    ScriptContext context = load("<p>x</p>");
    // The explicit Value return type lets a lambda that only throws still fit the callback type.
    context.setObject("cvapi", {{"fail", [](const std::vector<Value>&) -> Value {
                                     throw std::runtime_error("bad argument");
                                 }}});
    // The native exception's text becomes the message of the error the script catches.
    EXPECT_EQ(context.evaluateScript("try { cvapi.fail(); 'no' } catch (e) { e.message }"), Value("bad argument"));
}

TEST_F(ScriptRuntimeThreadTest, NavigationsOfScriptsGoToTheHostResolvedAgainstThePage)
{
    ScriptContext context = load(R"(
        <a id="next" href="next.html?x=1">Next</a>
        <a id="script" href="javascript:window.ran = 1">Run</a>
        <a id="blocked" href="/blocked" onclick="return false">Blocked</a>
        <form id="login" action="/login" method="post">
          <input name="user" value="a b"><input name="pass" value="&amp;"><button id="go">Go</button>
        </form>)");

    context.evaluateScript(R"(
        location.href = 'other.html';
        location.replace('/root');
        window.location = 'https://elsewhere.test/';
        document.getElementById('next').click();
        document.getElementById('script').click();
        document.getElementById('blocked').click();
        document.getElementById('go').click();
        history.back();
        location.reload();)");

    // Seven of the nine statements navigate; the javascript: link and the link whose onclick
    // returns false produce none.
    ASSERT_TRUE(reports_->waitFor([&] { return reports_->navigations.size() >= 7; }));
    std::lock_guard lock(reports_->mutex);
    using Kind = ScriptNavigation::Kind;
    std::vector<std::pair<Kind, std::string>> seen;
    for (const ScriptNavigation& navigation : reports_->navigations)
        seen.emplace_back(navigation.kind, navigation.url);
    // Relative addresses resolve against the page's address: other.html stays in the page's
    // folder, while /root and /login start from the host.
    const std::vector<std::pair<Kind, std::string>> expected = {
        {Kind::Assign, "http://pages.test/dir/other.html"},
        {Kind::Replace, "http://pages.test/root"},
        {Kind::Assign, "https://elsewhere.test/"},
        {Kind::Link, "http://pages.test/dir/next.html?x=1"},
        {Kind::Form, "http://pages.test/login"},
        {Kind::History, ""},
        {Kind::Reload, "http://pages.test/dir/page.html"},
    };
    EXPECT_EQ(seen, expected);
    // Entry 4 is the form: sent with its method upper-cased and its fields encoded, the space as
    // %20 and the ampersand as %26.
    EXPECT_EQ(reports_->navigations[4].method, "POST");
    EXPECT_EQ(reports_->navigations[4].body, "user=a%20b&pass=%26");
    // history.back gives a delta of -1 and no URL.
    EXPECT_EQ(reports_->navigations[5].historyDelta, -1);
}

TEST_F(ScriptRuntimeThreadTest, TimersRunInDueOrderAndCanBeCleared)
{
    ScriptContext context = load(R"(<script>
        var fired = [];
        setTimeout(function () { fired.push('later'); console.log('timeout done'); }, 30);
        setTimeout(function (word) { fired.push(word); }, 0, 'soon');
        var cancelled = setTimeout(function () { fired.push('cancelled'); }, 10);
        clearTimeout(cancelled);
        var ticks = 0;
        var interval = setInterval(function () {
            if (++ticks == 3) {
                clearInterval(interval);
                console.log('interval done');
            }
        }, 1);
    </script>)");

    // Two messages mean both console.log calls have run, and by then every timer that will fire
    // has fired.
    ASSERT_TRUE(reports_->waitFor([&] { return reports_->messages.size() == 2; }));
    // 'soon' is due at 0 ms and 'later' at 30 ms, so due order reverses the order they were set
    // in; the cleared timer adds nothing.
    EXPECT_EQ(context.evaluateScript("fired.join(',')"), Value("soon,later"));
    // The interval clears itself on its third tick, so ticks stays at 3.
    EXPECT_EQ(context.evaluateScript("ticks"), Value(3));
}

TEST_F(ScriptRuntimeThreadTest, ThrowingAndRunawayScriptsAreCutOffAndThePageCarriesOn)
{
    // Confirms the half-second limit set at static initialisation took effect; without it the
    // endless loop below would not be cut off at half a second.
    ASSERT_TRUE(kShortTimeLimit);
    ScriptContext context = load(R"(
        <script>throw new Error('broken page');</script>
        <script>while (true) {}</script>
        <script>document.title = 'still running';</script>)");

    // The third script ran although the first threw and the second was cut off.
    EXPECT_EQ(page_->read([](auto& d) { return d.title(); }), "still running");
    auto logged = messages();
    ASSERT_EQ(logged.size(), 2u);
    // The thrown error comes first; the second message is the cut-off, with "terminated" in its
    // text.
    EXPECT_EQ(logged[0].first, "error");
    EXPECT_NE(logged[0].second.find("broken page"), std::string::npos);
    EXPECT_NE(logged[1].second.find("terminated"), std::string::npos);
    // Evaluation from another thread is cut off the same way instead of hanging the caller.
    EXPECT_TRUE(context.evaluateScript("for (;;) {}").isNil());
    // The runtime still answers after a cut-off.
    EXPECT_EQ(context.evaluateScript("1 + 1"), Value(2));
}

TEST_F(ScriptRuntimeThreadTest, AContextOfAnEarlierPageDoesNothing)
{
    ScriptContext first = load("<script>var which = 'first';</script>");
    ScriptContext second = load("<script>var which = 'second';</script>");
    // first is bound to page 1, which the second load replaced, so evaluation through it gives
    // nil.
    EXPECT_TRUE(first.evaluateScript("which").isNil());
    first.setObject("cvapi", {{"f", [](const std::vector<Value>&) { return Value(1); }}});
    // setObject through the stale context reached no live page: cvapi is undefined in the current
    // one.
    EXPECT_EQ(second.evaluateScript("typeof cvapi"), Value("undefined"));
    EXPECT_EQ(second.evaluateScript("which"), Value("second"));
}

TEST_F(ScriptRuntimeThreadTest, StoppingDropsPendingTimersAndLaterCallsDoNothing)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    ScriptContext context = load("<p>x</p>");
    context.setObject("bridge", {{"tick", [calls](const std::vector<Value>&) {
                                      ++*calls;
                                      return Value();
                                  }}});
    // The interval keeps calling tick until the thread stops.
    context.evaluateScript("setInterval(function () { bridge.tick(); }, 1)");
    thread_->stop();
    // Read right after stop; any later tick would show the interval still running.
    int afterStop = calls->load();
    // After stop, evaluation gives nil and posting returns false.
    EXPECT_TRUE(context.evaluateScript("1").isNil());
    EXPECT_FALSE(thread_->post([](ScriptRuntime&) {}));
    EXPECT_EQ(calls->load(), afterStop);
}

}  // namespace

namespace {

// A view that moves on must not wait for its page's runaway script: an interrupt (stopLoading, a new
// navigation, the view going) or a newer committed page ends it at once, and the page it belongs to
// starts none of its remaining scripts.
TEST_F(ScriptRuntimeThreadTest, InterruptedOrAbandonedPageEndsItsRunawayScriptAndStartsNoMore)
{
    for (bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandoned" : "interrupted");
        // Checked on the script thread at the start of each round.
        thread_->post([](ScriptRuntime& runtime) { EXPECT_TRUE(runtime.canInterrupt()); });
        std::string html = "<script>document.title = 'running'; for (;;) {}</script>"
                           "<script>document.title = 'second';</script>";
        // The first script sets the title and then loops for ever; the second would change the
        // title to 'second'.
        page_ = std::make_shared<WebPage>("http://pages.test/", WebDocument::parse(html));
        // The second round gets the next id, so id + 1 is always newer than the page just loaded.
        uint64_t id = ++pageId_;
        std::vector<PageScript> scripts;
        for (const WebScript& script : page_->read([](auto& d) { return d.scripts(); }))
            scripts.push_back({script.source, "http://pages.test/"});
        thread_->post([id, page = page_, scripts](ScriptRuntime& runtime) { runtime.loadPage(id, page, scripts); });
        auto title = [&] { return page_->read([](auto& d) { return d.title(); }); };
        auto giveUp = std::chrono::steady_clock::now() + 10s;
        // Spins for up to ten seconds until the title appears, the sign that the endless loop has
        // begun.
        while (title() != "running" && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_EQ(title(), "running");

        // Passing id + 1 makes the current page one of those before a newer page.
        if (abandon)
            thread_->abandonPagesBefore(id + 1);
        else
            thread_->interrupt();
        // The finished report for this id shows the page has given up its scripts.
        ASSERT_TRUE(reports_->waitFor([&] { return !reports_->finishedPages.empty() && reports_->finishedPages.back() == id; }));
        // The title is still 'running', so the second script never started.
        EXPECT_EQ(title(), "running");
        // Messages pile up across both rounds, so the second round rechecks the first round's
        // messages as well.
        for (const auto& [kind, text] : messages())
            EXPECT_EQ(text.find("terminated"), std::string::npos) << "an interruption is no time-out to report";
    }
}

} // namespace
