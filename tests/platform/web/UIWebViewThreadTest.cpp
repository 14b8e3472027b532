/*
 * Drives a real UIWebView against a local HTTP server and checks what its delegate hears, in which
 * order and on which thread, for loads, redirects, history moves, refusals, cancellations,
 * scripts, bridge calls, cookies, dialogs and teardown. The fixture registers every route before
 * starting the server, attaches a RecordingDelegate, and tears down by releasing the blocked /slow
 * route, destroying the view and draining the main loop. Each test loads a page, spins the main
 * loop with settle() or spinUntil() until enough loads have ended, then compares the event log
 * taken with takeEvents(), which also clears it for the next step.
 */
#include "platform/foundation/HttpCookieStorage.h"
#include "platform/web/UIWebView.h"
#include "platform/web/WebErrorCodes.h"
#include "support/MainLoop.h"
#include "support/ValuePrinter.h"

#include "../net/LocalServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs during static initialization, so the limit is set before any test creates a view; the
// runaway-script test asserts the returned flag so a rejected limit shows up as a failure there.
const bool kShortTimeLimit = UIWebView::setScriptTimeLimit(0.5);

// Maps each navigation type to the short word used in the "ask <path> <type>" events; "?" covers a
// value outside the listed cases.
const char* typeName(UIWebViewNavigationType type)
{
    switch (type) {
    case UIWebViewNavigationType::LinkClicked:
        return "link";
    case UIWebViewNavigationType::FormSubmitted:
        return "form";
    case UIWebViewNavigationType::BackForward:
        return "back";
    case UIWebViewNavigationType::Reload:
        return "reload";
    case UIWebViewNavigationType::FormResubmitted:
        return "resubmit";
    case UIWebViewNavigationType::Other:
        return "other";
    }
    return "?";
}

// Writes down what the web view tells it, as "ask <path> <type>", "start", "finish", "fail <code>",
// and refuses the addresses that contain one of `refused`.
class RecordingDelegate : public UIWebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(UIWebView* webView, const URLRequest& request,
                                           UIWebViewNavigationType type) override
    {
        // Every delegate callback is expected on the main thread, even though pages run their
        // scripts elsewhere.
        EXPECT_TRUE(isMainThread());
        std::string path = request.url.substr(request.url.find('/', 7));
        events.push_back("ask " + path + " " + typeName(type));
        // Kept apart from `events` and never cleared by takeEvents, so a test can index every
        // request asked about since the view was created, e.g. to check its method.
        requests.push_back(request);
        // When `rewrite` is set it alone decides; `refused` is not consulted.
        if (rewrite)
            return rewrite(webView, request);
        // Plain substring match anywhere in the full URL, so "/refused" also refuses "/refused?x".
        for (const std::string& part : refused) {
            if (request.url.find(part) != std::string::npos)
                return false;
        }
        return true;
    }
    void webViewDidStartLoad(UIWebView*) override
    {
        EXPECT_TRUE(isMainThread());
        events.push_back("start");
    }
    void webViewDidFinishLoad(UIWebView* webView) override
    {
        EXPECT_TRUE(isMainThread());
        events.push_back("finish");
        // Runs after "finish" is logged, at the point where a test installs script objects into
        // the freshly loaded page.
        if (onFinish)
            onFinish(webView);
    }
    void webViewDidFailLoadWithError(UIWebView*, const NSError& error) override
    {
        EXPECT_TRUE(isMainThread());
        // Only the numeric code is logged, which is why tests expect strings such as "fail -999"
        // and "fail 102".
        events.push_back("fail " + std::to_string(error.code));
    }

    std::vector<std::string> events;
    std::vector<URLRequest> requests;
    std::vector<std::string> refused;
    // Called on every finish, not only the first, so objects it installs are installed again in
    // each page.
    std::function<void(UIWebView*)> onFinish;
    std::function<bool(UIWebView*, const URLRequest&)> rewrite;  // answers in place of `refused`
};

class UIWebViewThreadTest : public ::testing::Test {
protected:
    // Routes must be registered before start(); the /e page replaces its own location with /c
    // while loading, and the redirect chain runs /start to /middle to an absolute /final URL.
    UIWebViewThreadTest()
    {
        page("/a", "<title>A</title><a id='next' href='b'>Next</a><p>Page A</p>");
        page("/b", "<title>B</title><a href='e'>E</a>");
        page("/e", "<title>E</title><script>location.replace('/c');</script>");
        page("/c", "<title>C</title><p>Page C</p>");
        page("/d", "<title>D</title>");
        page("/refused", "<title>Refused</title>");
        redirect("/start", "/middle", 302);
        redirect("/middle", "http://127.0.0.1:PORT/final", 301);
        redirect("/to-refused", "/refused", 302);
        page("/final", "<title>Final</title>");
        // Captures a copy of the shared future, so each /slow request blocks its server thread
        // until the destructor sets release_, or up to ten seconds.
        server_.server.Get("/slow", [release = releaseSlow_](const httplib::Request&, httplib::Response& response) {
            release.wait_for(10s);
            response.set_content("<title>Slow</title>", "text/html");
        });
        server_.start();
        webView_->setDelegate(delegate_);
    }

    ~UIWebViewThreadTest() override
    {
        // Unblocks any /slow request still waiting, so the server can stop without sitting out the
        // ten-second wait.
        release_.set_value();
        // Destroying the view before draining lets callbacks it already posted run while the
        // delegate is still alive.
        webView_.reset();
        // Members are destroyed after this body, view first and server last, so the server
        // outlives every request the view made.
        RunLoop::main().runUntilIdle();
    }

    void page(const std::string& path, const std::string& html)
    {
        server_.server.Get(path, [html](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html");
        });
    }

    void redirect(const std::string& path, const std::string& target, int status)
    {
        // Captures `this` because the port is known only once the server has started, and the
        // handler reads it at request time.
        server_.server.Get(path, [this, target, status](const httplib::Request&, httplib::Response& response) {
            std::string location = target;
            if (auto at = location.find("PORT"); at != std::string::npos)
                location.replace(at, 4, std::to_string(server_.port()));
            response.status = status;
            response.set_header("Location", location);
        });
    }

    // Loads and runs the main loop until the delegate has heard `count` more finishes or failures.
    bool settle(size_t count = 1)
    {
        // Counts ends already in the log so the wait is relative, e.g. with 3 ends logged,
        // settle(2) waits for 5 and for isLoading() to be false.
        size_t before = ended();
        return spinUntil([&] { return ended() >= before + count && !webView_->isLoading(); });
    }
    size_t ended() const
    {
        return size_t(std::count_if(delegate_->events.begin(), delegate_->events.end(), [](const std::string& e) {
            // rfind at position 0 is a prefix test: "fail -999" counts, a path containing "fail"
            // elsewhere does not.
            return e == "finish" || e.rfind("fail", 0) == 0;
        }));
    }
    // Returns the log and leaves it empty, so each expectation sees only what happened since the
    // previous call.
    std::vector<std::string> takeEvents() { return std::exchange(delegate_->events, {}); }
    std::string path() const
    {
        std::string url = webView_->request().url;
        // Same slash search as the delegate, applied to the request the view now shows.
        return url.substr(url.find('/', 7));
    }

    LocalServer server_;
    // Declared before releaseSlow_, which is initialized from it; reversing the order would read
    // an unconstructed promise.
    std::promise<void> release_;
    std::shared_future<void> releaseSlow_ = release_.get_future().share();
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
    // Declared last so it is destroyed first among the members, before the delegate it reports to.
    std::shared_ptr<UIWebView> webView_ = std::make_shared<UIWebView>(CGRect{{0, 0}, {375, 603}});
};

TEST_F(UIWebViewThreadTest, DelegateIsAskedBeforeTheFirstLoadAndEachRedirectHop)
{
    webView_->loadRequest(URLRequest(server_.url("/start")));
    // loadRequest marks the view as loading at once, while the delegate is asked only once the
    // main loop turns.
    EXPECT_TRUE(webView_->isLoading());
    EXPECT_TRUE(delegate_->events.empty());  // asked on a later turn of the main loop
    ASSERT_TRUE(settle());

    // Only the first request is followed by "start"; the redirect hops are asked about within that
    // same load and produce no start of their own.
    const std::vector<std::string> expected = {"ask /start other", "start", "ask /middle other",
                                               "ask /final other", "finish"};
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_EQ(path(), "/final");
    EXPECT_EQ(webView_->title(), "Final");
    EXPECT_FALSE(webView_->canGoBack());  // the hops make one history entry
}

TEST_F(UIWebViewThreadTest, NavigationsOfThePageAskTheDelegateWithTheirTypeAndKeepHistory)
{
    webView_->loadRequest(URLRequest(server_.url("/a")));
    ASSERT_TRUE(settle());
    takeEvents();

    // tapElement accepts the visible text of an element here, and an id elsewhere in this file.
    ASSERT_TRUE(webView_->tapElement("Next"));
    ASSERT_TRUE(settle());
    std::vector<std::string> expected = {"ask /b link", "start", "finish"};
    EXPECT_EQ(takeEvents(), expected);

    // The page that opens moves on by script while it loads, cancelling its own load, and takes its
    // place in the history.
    ASSERT_TRUE(webView_->tapElement("E"));
    // Two ends are awaited: the /e load cancelled by its own script, and the /c load that replaces
    // it.
    ASSERT_TRUE(settle(2));
    expected = {"ask /e link", "start", "ask /c other", "fail -999", "start", "finish"};
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_EQ(webView_->title(), "C");

    webView_->goBack();
    ASSERT_TRUE(settle());
    expected = {"ask /b back", "start", "finish"};
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_TRUE(webView_->canGoForward());

    // A history move made by script is reported with the same back type as goBack().
    webView_->stringByEvaluatingJavaScriptFromString("history.back()");
    ASSERT_TRUE(settle());
    EXPECT_EQ(takeEvents().front(), "ask /a back");
    EXPECT_FALSE(webView_->canGoBack());

    // Assigning location.href is reported as "other", not as a link.
    webView_->stringByEvaluatingJavaScriptFromString("location.href = '/d'");
    ASSERT_TRUE(settle());
    expected = {"ask /d other", "start", "finish"};
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_FALSE(webView_->canGoForward());  // a new page drops what lay ahead
    EXPECT_TRUE(webView_->canGoBack());
    EXPECT_EQ(path(), "/d");
}

TEST_F(UIWebViewThreadTest, ARefusedNavigationFailsWith102AndKeepsThePage)
{
    delegate_->refused = {"/refused"};
    webView_->loadRequest(URLRequest(server_.url("/a")));
    ASSERT_TRUE(settle());
    takeEvents();

    // Refused before any load began, so no "start" precedes the failure.
    webView_->stringByEvaluatingJavaScriptFromString("location.href = '/refused'");
    ASSERT_TRUE(settle());
    std::vector<std::string> expected = {"ask /refused other",
                                         "fail " + std::to_string(WebKitErrorFrameLoadInterruptedByPolicyChange)};
    EXPECT_EQ(takeEvents(), expected);

    // A refused redirect hop ends a load that had started.
    webView_->loadRequest(URLRequest(server_.url("/to-refused")));
    ASSERT_TRUE(settle());
    // The same policy code as above, written as its number; the hop is refused after "start", so
    // the started load ends in failure.
    expected = {"ask /to-refused other", "start", "ask /refused other", "fail 102"};
    EXPECT_EQ(takeEvents(), expected);

    // Neither refused navigation replaced the page or added a history entry.
    EXPECT_EQ(path(), "/a");
    EXPECT_EQ(webView_->title(), "A");
    EXPECT_FALSE(webView_->canGoBack());
    EXPECT_FALSE(webView_->isLoading());
}

// The page screen's way with addresses it must rewrite: from inside the question it stops the view,
// loads another request and refuses the one asked about.
TEST_F(UIWebViewThreadTest, ADelegateMayStopAndLoadAnotherRequestFromInsideTheQuestion)
{
    delegate_->rewrite = [](UIWebView* webView, const URLRequest& request) {
        // Requests already carrying the marker pass, which keeps the rewritten load from being
        // rewritten again.
        if (request.url.find("platform") != std::string::npos)
            return true;
        URLRequest rewritten = request;
        rewritten.url += "?platform=1";
        // Stopping first cancels whatever load is in flight before the replacement request is
        // queued.
        webView->stopLoading();
        webView->loadRequest(rewritten);
        return false;
    };
    webView_->loadRequest(URLRequest(server_.url("/a")));
    ASSERT_TRUE(settle(2));
    // On the very first ask nothing is loading yet, so the stop cancels nothing and the refusal
    // alone ends it with 102; settle(2) counts that failure and the final finish.
    std::vector<std::string> expected = {"ask /a other", "fail 102", "ask /a?platform=1 other", "start", "finish"};
    EXPECT_EQ(takeEvents(), expected);

    // On a redirect hop the load in flight is the one stopped: it ends with -999 and nothing more.
    delegate_->rewrite = [previous = delegate_->rewrite](UIWebView* webView, const URLRequest& request) {
        return request.url.find("/start") != std::string::npos || previous(webView, request);
    };
    webView_->loadRequest(URLRequest(server_.url("/start")));
    // Three ends: /middle and /final are each cancelled with -999 before their rewritten forms
    // load, and the last one finishes.
    ASSERT_TRUE(settle(3));  // /middle redirects on to /final, rewritten the same way
    expected = {"ask /start other", "start", "ask /middle other", "fail -999", "ask /middle?platform=1 other",
                "start", "ask /final other", "fail -999", "ask /final?platform=1 other", "start", "finish"};
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_EQ(path(), "/final?platform=1");
}

TEST_F(UIWebViewThreadTest, ANewerLoadOrStopLoadingCancelsTheLoadInFlightWithMinus999)
{
    webView_->loadRequest(URLRequest(server_.url("/slow")));
    // Two events mean the request was asked about and started, so it is now blocked in the /slow
    // route.
    ASSERT_TRUE(spinUntil([&] { return delegate_->events.size() == 2; }));  // asked and started
    webView_->loadRequest(URLRequest(server_.url("/a")));
    ASSERT_TRUE(settle(2));
    std::vector<std::string> expected = {"ask /slow other", "start", "ask /a other",
                                         "fail " + std::to_string(NSURLErrorCancelled), "start", "finish"};
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_EQ(webView_->title(), "A");

    webView_->loadRequest(URLRequest(server_.url("/slow")));
    ASSERT_TRUE(spinUntil([&] { return delegate_->events.size() == 2; }));
    // The cancellation is reported synchronously: the expectation below holds without turning the
    // main loop.
    webView_->stopLoading();
    expected = {"ask /slow other", "start", "fail -999"};
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_FALSE(webView_->isLoading());
    EXPECT_EQ(webView_->title(), "A");

    // A load stopped before the delegate was asked is dropped without a word.
    webView_->loadRequest(URLRequest(server_.url("/c")));
    // The ask happens on a later turn of the main loop, so stopping now drops the request before
    // the delegate hears of it.
    webView_->stopLoading();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(delegate_->events.empty());
}

TEST_F(UIWebViewThreadTest, InlineAndLinkedScriptsRunInDocumentOrder)
{
    server_.server.Get("/scripts/one.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("order.push('one');", "text/javascript");
    });
    server_.server.Get("/two.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("order.push('two'); document.title = order.join(',');", "text/javascript");
    });
    // Relative script addresses resolve against the base URL, so one.js is fetched as
    // /scripts/one.js; missing.js has no route.
    webView_->loadHTMLString(R"html(
        <script>var order = ['first'];</script>
        <script src="one.js"></script>
        <script src="missing.js"></script>
        <script>order.push('inline');</script>
        <script src="/two.js"></script>)html",
                             server_.url("/scripts/page.html"));
    ASSERT_TRUE(settle());
    // The title is built by the last script, so it records that every script that loaded ran in
    // document order and that the missing one did not stop the rest.
    EXPECT_EQ(webView_->title(), "first,one,inline,two");
    // The missing script leaves exactly one console message naming it.
    ASSERT_EQ(webView_->consoleMessages().size(), 1u);
    EXPECT_NE(webView_->consoleMessages()[0].find("missing.js"), std::string::npos);
}

TEST_F(UIWebViewThreadTest, ATapBeforeThePagesScriptsArriveWaitsForThem)
{
    std::promise<void> release;
    server_.server.Get("/gate.js", [gate = release.get_future().share()](const httplib::Request&,
                                                                           httplib::Response& response) {
        // Holds the script back until the test releases it, so the page is shown with its button
        // before go() exists.
        gate.wait_for(10s);
        response.set_content("function go() { document.title = 'tapped'; }", "text/javascript");
    });
    webView_->loadHTMLString(R"html(<title>Held</title><button id="b" onclick="go()">Go</button>
        <script src="/gate.js"></script>)html",
                             server_.url("/held.html"));
    ASSERT_TRUE(spinUntil([&] { return webView_->title() == "Held"; }));
    // The tap happens while the linked script is still pending; the expectation below shows its
    // handler runs only after go() arrives.
    ASSERT_TRUE(webView_->tapElement("b"));
    release.set_value();
    EXPECT_TRUE(spinUntil([&] { return webView_->title() == "tapped"; }));
}

TEST_F(UIWebViewThreadTest, BridgeCallsFromThePageArriveOnTheScriptThread)
{
    struct Call {
        bool onMainThread;
        std::vector<Value> arguments;
    };
    auto calls = std::make_shared<std::vector<Call>>();
    // Installed on each finish, so the bridge object exists in the loaded page before any tap.
    delegate_->onFinish = [calls](UIWebView* webView) {
        std::shared_ptr<ScriptContext> context = webView->valueForKeyPath(UIWebView::kScriptContextKeyPath);
        ASSERT_TRUE(context);
        context->setObject("cvapi", {{"setTopbarTitle", [calls](const std::vector<Value>& arguments) {
                                          // The thread is read inside the call and the record is
                                          // posted to the main queue, so `calls` is only touched
                                          // on the main thread.
                                          bool onMain = isMainThread();
                                          MainQueue::post([calls, onMain, arguments] {
                                              calls->push_back({onMain, arguments});
                                          });
                                          return Value();
                                      }}});
    };
    webView_->loadHTMLString(R"html(<title>Bridge</title>
        <button id="title" onclick="cvapi.setTopbarTitle('标题', null, {a: [1]})">Set title</button>
        <input id="name" value="">)html",
                             server_.url("/bridge.html"));
    ASSERT_TRUE(settle());
    // A key path other than the script context key gives a null result.
    EXPECT_EQ(webView_->valueForKeyPath("documentView.other"), nullptr);

    ASSERT_TRUE(webView_->typeText("name", "Ann"));
    // typeText refuses elements that are not inputs.
    EXPECT_FALSE(webView_->typeText("title", "not an input"));
    ASSERT_TRUE(webView_->tapElement("Set title"));
    ASSERT_TRUE(spinUntil([&] { return !calls->empty(); }));
    EXPECT_FALSE((*calls)[0].onMainThread);
    // Script null arrives as Value::null() and a script object as a Dictionary, with nested arrays
    // kept.
    const std::vector<Value> expected = {Value("标题"), Value::null(),
                                         Value(Value::Dictionary{{"a", Value::array({Value(1)})}})};
    EXPECT_EQ((*calls)[0].arguments, expected);

    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.getElementById('name').value"), "Ann");
    // The result is the value of the last expression as a string; "undefined" gives an empty
    // string.
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.title = 'New'; 1 + 1"), "2");
    EXPECT_EQ(webView_->title(), "New");
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("undefined"), "");
    // seenText reflects the updated title and the typed input value.
    EXPECT_EQ(webView_->seenText(), "web \"New\": [button Set title] [input name=\"Ann\"]");
    EXPECT_FALSE(webView_->tapElement("Nothing like this"));
}

TEST_F(UIWebViewThreadTest, FormsPostAndPagesShareTheCookiesWithTheApp)
{
    std::string seenBody, seenCookie;
    // The routes capture locals by reference; each check reads them only after settle() has waited
    // for the request.
    server_.server.Post("/login", [&](const httplib::Request& request, httplib::Response& response) {
        seenBody = request.body;
        // emplace keeps both Set-Cookie headers, where set_header would leave only one.
        response.headers.emplace("Set-Cookie", "session=s1; Path=/");
        response.headers.emplace("Set-Cookie", "secret=x; Path=/; HttpOnly");
        response.status = 303;
        response.set_header("Location", "/c");
    });
    server_.server.Get("/account", [&](const httplib::Request& request, httplib::Response& response) {
        seenCookie = request.get_header_value("Cookie");
        response.set_content("<title>Account</title>", "text/html");
    });
    webView_->loadHTMLString(R"html(<form action="/login" method="post">
        <input id="user" name="user"><button id="go">Log in</button></form>)html",
                             server_.url("/form.html"));
    ASSERT_TRUE(settle());
    takeEvents();
    webView_->typeText("user", "ann lee");
    webView_->tapElement("go");
    ASSERT_TRUE(settle());
    // The space in the typed value is sent percent-encoded in the posted form body.
    EXPECT_EQ(seenBody, "user=ann%20lee");
    const std::vector<std::string> expected = {"ask /login form", "start", "ask /c other", "finish"};
    EXPECT_EQ(takeEvents(), expected);
    // requests[0] is the ask for form.html, so indices 1 and 2 are the post and the followed
    // redirect.
    EXPECT_EQ(delegate_->requests[1].method, "POST");
    EXPECT_EQ(delegate_->requests[2].method, "GET");  // 303 turns the post into a get

    webView_->loadRequest(URLRequest(server_.url("/account")));
    ASSERT_TRUE(settle());
    // The HttpOnly cookie is still sent with requests made by the view.
    EXPECT_EQ(seenCookie, "session=s1; secret=x");

    // Scripts see and set the same cookies, except those kept from them.
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("document.cookie"), "session=s1");
    webView_->stringByEvaluatingJavaScriptFromString("document.cookie = 'theme=dark; path=/'");
    webView_->reload();
    ASSERT_TRUE(settle());
    // A cookie set by script is sent with later requests alongside those from the server.
    EXPECT_EQ(seenCookie, "session=s1; secret=x; theme=dark");
    // The shared cookie store outlives this test, so it is emptied to keep other tests from
    // sending these cookies.
    HttpCookieStorage::shared().deleteAllCookies();
}

TEST_F(UIWebViewThreadTest, APageThatThrowsOrNeverEndsDoesNotHangTheApp)
{
    ASSERT_TRUE(kShortTimeLimit);
    webView_->loadHTMLString(R"html(<script>throw new TypeError('bad');</script>
        <script>while (true) {}</script>
        <script>document.title = 'after';</script>)html",
                             server_.url("/runaway.html"));
    // A thrown error and a script cut off by the time limit still let the following script run.
    ASSERT_TRUE(settle());
    EXPECT_EQ(webView_->title(), "after");
    // A script stopped by the limit evaluates to an empty string, and the next call shows the view
    // still answers.
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("for (;;) {}"), "");
    EXPECT_EQ(webView_->stringByEvaluatingJavaScriptFromString("'alive'"), "alive");
}

// The main thread is held while the page writes: only a bounded number of notes may wait for it.
TEST_F(UIWebViewThreadTest, APageThatWritesInALoopHasItsNotesBeyondTheBoundDropped)
{
    webView_->loadHTMLString("<button id='go' onclick='for (var i = 0; i < 5000; i++) console.log(i);"
                             " document.title = \"done\"'>go</button>", server_.url("/notes.html"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(webView_->tapElement("go"));
    // Called before the main loop is spun, so the handler's 5000 notes are produced while nothing
    // takes them off the queue.
    webView_->waitForPostedScripts();
    ASSERT_TRUE(spinUntil([&] { return webView_->title() == "done"; }));
    // Delivers any notes still queued before they are counted.
    RunLoop::main().runUntilIdle();
    // Exactly the first 64 notes survive, 0 through 63; every later one is dropped.
    ASSERT_EQ(webView_->consoleMessages().size(), 64u);
    EXPECT_EQ(webView_->consoleMessages().front(), "log: 0");
    EXPECT_EQ(webView_->consoleMessages().back(), "log: 63");
}

// A dialog asks the person and waits on the script thread, one at a time: a page that alerts in a
// loop queues nothing. A view in no screen has nobody to ask: alert() goes on, confirm() is a no.
TEST_F(UIWebViewThreadTest, DialogsOfAViewInNoScreenAreAnsweredNo)
{
    webView_->loadHTMLString("<title>Dialogs</title><button id='go' onclick='for (var i = 0; i < 200; i++) alert(i);"
                             " document.title = String(confirm(\"sure?\"))'>go</button>", server_.url("/dialogs.html"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(webView_->tapElement("go"));
    ASSERT_TRUE(spinUntil([&] { return webView_->title() == "false"; }));
    // 200 alerts plus the confirm's own message make 201 entries, all recorded even though nobody
    // answered them.
    ASSERT_EQ(webView_->alerts().size(), 201u);
    EXPECT_EQ(webView_->alerts().front(), "0");
    EXPECT_EQ(webView_->alerts().back(), "sure?");
}

// As in a browser, a navigation asked for replaces the one not yet begun, so a loop of them leaves one
// request: the newest when the main thread takes it. Which one that is depends on how far the loop got
// by then (a slow build's main thread can come first), and the navigation ends the page's loop.
TEST_F(UIWebViewThreadTest, APageThatNavigatesInALoopLeavesOnlyItsLastRequest)
{
    webView_->loadHTMLString("<button id='go' onclick='for (var i = 0; i < 5000; i++) location.href = \"/b?\" + i'>"
                             "go</button>", server_.url("/loop.html"));
    ASSERT_TRUE(settle());
    takeEvents();
    ASSERT_TRUE(webView_->tapElement("go"));
    // Called before the main loop is spun, so the loop of navigations runs while none of them can
    // be taken yet.
    webView_->waitForPostedScripts();
    ASSERT_TRUE(settle());
    std::vector<std::string> events = takeEvents();
    // At least one ask, then the start and finish of the one surviving navigation.
    ASSERT_GE(events.size(), 3u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[events.size() - 2], "start");
    EXPECT_EQ(events.back(), "finish");
    int asks = 0;
    int lastAsked = -1;
    for (const std::string& event : events) {
        if (!event.starts_with("ask "))
            continue;
        ++asks;
        int asked = -1;
        // Each ask must be a /b navigation from the loop; the parsed index checks their order.
        ASSERT_EQ(std::sscanf(event.c_str(), "ask /b?%d other", &asked), 1) << event;
        EXPECT_GT(asked, lastAsked) << "navigations are asked for in the order the page made them";
        lastAsked = asked;
    }
    EXPECT_GE(asks, 1);
    // 50 is this test's tolerance for navigations that were taken before a newer one replaced
    // them.
    EXPECT_LE(asks, 50) << "each navigation of the loop reached the main thread: " << asks;
}

TEST_F(UIWebViewThreadTest, DestroyingTheViewStopsItsScriptThreadAndReportsNothingMore)
{
    auto ticks = std::make_shared<std::atomic<int>>(0);
    // The bridge callback counts calls on the script thread, hence the atomic counter.
    delegate_->onFinish = [ticks](UIWebView* webView) {
        webView->valueForKeyPath(UIWebView::kScriptContextKeyPath)
            ->setObject("bridge", {{"tick", [ticks](const std::vector<Value>&) {
                                        ++*ticks;
                                        return Value();
                                    }}});
    };
    webView_->loadHTMLString("<script>setInterval(function () { bridge.tick(); }, 1);</script>",
                             server_.url("/ticking.html"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(spinUntil([&] { return ticks->load() > 2; }));
    // Kept past the view's destruction so the context can be probed afterwards.
    std::shared_ptr<ScriptContext> context = webView_->valueForKeyPath(UIWebView::kScriptContextKeyPath);
    // Leaves a load blocked in flight so the view is destroyed mid-load.
    webView_->loadRequest(URLRequest(server_.url("/slow")));
    ASSERT_TRUE(spinUntil([&] { return delegate_->events.back() == "start"; }));
    takeEvents();

    webView_.reset();  // joins the script thread
    // Read after destruction returns; with the script thread joined, the count must not move
    // again.
    int afterDestruction = ticks->load();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(ticks->load(), afterDestruction);
    // Destruction does not report the cancelled /slow load to the delegate.
    EXPECT_TRUE(delegate_->events.empty());
    // The kept context no longer evaluates anything once its view is gone.
    EXPECT_TRUE(context->evaluateScript("1").isNil());
}

}  // namespace
