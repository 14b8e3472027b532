/*
 * Exercises HttpClient against a local httplib server that SetUp fills with routes for JSON
 * echoes, failures, redirects, cookies, sized bodies and two kinds of held reply. The /slow and
 * /together handlers block on the fixture's mutex and condition variable: /slow until the test
 * calls release() or TearDown runs, /together until togetherCount requests have arrived. The get()
 * and send() helpers start one transfer on a fresh client and spin the main run loop until its
 * callback has run; get() also requires that callback to come on the main thread. The shared
 * cookie store is emptied before and after each test.
 */
#include "LocalServer.h"

#include "platform/foundation/HttpCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpWorker.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// What a get() call delivered.
struct Outcome {
    // Set by either callback, success or failure.
    bool done = false;
    bool onMainThread = false;
    Value reply;
    // Left empty on success, while reply stays nil on failure.
    std::optional<HttpError> error;
};

// A port on which nothing listens.
int closedPort()
{
    // Binding to port 0 lets the system pick a free loopback port; once the socket is closed
    // nothing listens there.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// Every transfer here runs on the HTTP worker thread, hence "Thread" in the name.
class HttpClientThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpCookieStorage::shared().deleteAllCookies();
        auto& http = local.server;
        http.Get("/json", [](const httplib::Request& request, httplib::Response& response) {
            // Echoes the full request target, so the query the client built can be compared byte
            // for byte, along with the Accept header it sent.
            Value echo = Value::dictionary({{"target", request.target}, {"accept", request.get_header_value("Accept")}});
            response.set_content(echo.toJson(), "application/json");
        });
        http.Get("/status/500", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            response.set_content("boom", "text/plain");
        });
        http.Get("/invalid", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"unfinished\": ", "application/json");
        });
        http.Get("/body", [](const httplib::Request& request, httplib::Response& response) {
            // Sends back the is parameter as the body unchanged, so each test chooses the exact
            // JSON text the client must decode.
            response.set_content(request.get_param_value("is"), "application/json");
        });
        http.Get("/loop", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop"); });
        // A 200 with no body at all, which the client must take as success with a nil reply.
        http.Get("/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
        http.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex);
            ++slowArrived;
            changed.notify_all();
            // Holds the reply until released is set; slowArrived lets the test wait for the
            // request to have reached the server first.
            changed.wait(lock, [this] { return released; });
            response.set_content("{\"slow\": true}", "application/json");
        });
        http.Get("/together", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex);
            ++togetherArrived;
            changed.notify_all();
            // A bound, not a pause: the wait ends as soon as all of them are here.
            bool together = changed.wait_for(lock, 10s, [this] { return togetherArrived >= togetherCount; });
            // together is false only when the 10 s bound ran out first, so a true reply proves all
            // togetherCount requests were open at the same time.
            Value echo = Value::dictionary({{"id", request.get_param_value("id")}, {"together", together}});
            response.set_content(echo.toJson(), "application/json");
        });
        http.Get("/cookies/set", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "sid=abc; Path=/");
            response.set_content("{}", "application/json");
        });
        http.Get("/cookies/redirect", [](const httplib::Request&, httplib::Response& response) {
            // The cookie is scoped to /cookies, so it goes back only to paths under it, and the
            // echo route below shows which cookies arrive.
            response.set_header("Set-Cookie", "hop=1; Path=/cookies");
            response.set_redirect("/cookies/echo");
        });
        http.Get("/cookies/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Cookie"), "text/plain");
        });
        // One echo serves GET, POST and PUT, reporting the method, body, Content-Type and X-Custom
        // the server received.
        auto echo = [](const httplib::Request& request, httplib::Response& response) {
            Value echo = Value::dictionary({{"method", request.method},
                                            {"body", request.body},
                                            {"type", request.get_header_value("Content-Type")},
                                            {"custom", request.get_header_value("X-Custom")}});
            response.set_content(echo.toJson(), "application/json");
        };
        http.Get("/echo", echo);
        http.Post("/echo", echo);
        http.Put("/echo", echo);
        http.Post("/see-other", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/echo", 303);
        });
        http.Post("/temporary", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/echo", 307);
        });
        // A body of `bytes` bytes, its length announced or not (sent in chunks as it is made).
        http.Get("/sized", [](const httplib::Request& request, httplib::Response& response) {
            size_t bytes = std::stoul(request.get_param_value("bytes"));
            if (request.get_param_value("announce") == "1") {
                response.set_content(std::string(bytes, 'x'), "text/plain");
                return;
            }
            // Without announce, the body is produced 64 KiB at a time with no length header: for
            // bytes=150000 the chunks are 65536, 65536 and 18928, then done() at offset 150000.
            response.set_chunked_content_provider("text/plain", [bytes](size_t offset, httplib::DataSink& sink) {
                if (offset >= bytes) {
                    sink.done();
                    return true;
                }
                std::string chunk(std::min<size_t>(64 * 1024, bytes - offset), 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        local.start();
    }

    void TearDown() override
    {
        // Handlers still waiting must end before the server can stop.
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        HttpCookieStorage::shared().deleteAllCookies();
    }

    // Lets every blocked /slow handler reply.
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

    // Waits up to 10 s for count requests to reach /slow, returning false if they do not.
    bool waitForSlowRequests(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return slowArrived >= count; });
    }

    static std::shared_ptr<Outcome> startGet(HttpClient& client, const std::string& url, const Value& parameters = {})
    {
        // The outcome is shared with both callbacks, so it outlives this function and the caller
        // reads it once a callback has set done.
        auto outcome = std::make_shared<Outcome>();
        client.get(
            url, parameters,
            [outcome](const Value& reply) {
                outcome->done = true;
                outcome->onMainThread = isMainThread();
                outcome->reply = reply;
            },
            [outcome](const HttpError& error) {
                outcome->done = true;
                outcome->onMainThread = isMainThread();
                outcome->error = error;
            });
        return outcome;
    }

    static Outcome get(const std::string& url, const Value& parameters = {}, double timeout = 45)
    {
        auto client = HttpClient::create();
        client->setTimeout(timeout);
        auto outcome = startGet(*client, url, parameters);
        EXPECT_TRUE(RunLoop::main().spinUntil([&] { return outcome->done; })) << url;
        EXPECT_TRUE(outcome->onMainThread) << url;
        return *outcome;
    }

    static std::pair<std::optional<HttpClient::Response>, std::optional<HttpError>> send(const HttpClient::Request& request)
    {
        std::optional<HttpClient::Response> response;
        std::optional<HttpError> error;
        bool done = false;
        auto client = HttpClient::create();
        // Either pointer may be null; the test keeps whichever was given.
        client->send(request, [&](const HttpClient::Response* received, const HttpError* failed) {
            done = true;
            if (received)
                response = *received;
            if (failed)
                error = *failed;
        });
        EXPECT_TRUE(RunLoop::main().spinUntil([&] { return done; })) << request.url;
        return {response, error};
    }

    LocalServer local;
    std::mutex mutex;
    std::condition_variable changed;
    // Set once by release() or TearDown and never cleared, so every later /slow request in the
    // test replies at once.
    bool released = false;
    int slowArrived = 0;
    int togetherArrived = 0;
    // Zero unless a test sets it, so /together replies at once in the other tests.
    int togetherCount = 0;
};

}  // namespace

TEST_F(HttpClientThreadTest, GetSendsSortedEncodedQueryAndDecodesJson)
{
    // Keys are given out of order and include an uppercase one, a multi-byte one and a null value,
    // to show the sort and the encoding.
    Value parameters = Value::dictionary({
        {"b", "x y&z=+/%"},
        {"a", 1},
        {"c", true},
        {"B", 2.5},
        {"\xE4\xB8\xAD", "\xE6\x96\x87"},
        {"n", Value::null()},
    });
    // Sorted by raw bytes, so B comes before a and the multi-byte key comes last; spaces become
    // %20, reserved characters are escaped, true becomes 1 and null gets a text of its own.
    const std::string encoded = "B=2.5&a=1&b=x%20y%26z%3D%2B%2F%25&c=1&n=%3Cnull%3E&%E4%B8%AD=%E6%96%87";
    // A query already in the address is kept ahead of the new one, and a fragment is dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"/json", "/json?" + encoded},
        {"/json?fixed=1", "/json?fixed=1&" + encoded},
        {"/json#part", "/json?" + encoded},
    };
    for (const auto& [path, target] : cases) {
        Outcome outcome = get(local.url(path), parameters);
        ASSERT_FALSE(outcome.error) << outcome.error->description();
        EXPECT_EQ(outcome.reply["target"].asString(), target);
        EXPECT_EQ(outcome.reply["accept"].asString(), "application/json");
    }
    // A nil or empty dictionary adds no question mark at all.
    EXPECT_EQ(get(local.url("/json"), Value()).reply["target"].asString(), "/json");
    EXPECT_EQ(get(local.url("/json"), Value::dictionary({})).reply["target"].asString(), "/json");
}

TEST_F(HttpClientThreadTest, FailsOnBadStatusBadBodyAndBadAddress)
{
    struct Case {
        std::string url;
        long code;
        std::string textPart;
    };
    // 3840 covers bodies that are not a JSON object or array, with the text reporting either the
    // body or fragments; the negative codes cover a redirect loop, a port with no listener, an
    // unparsable address and a non-HTTP scheme.
    const Case cases[] = {
        {local.url("/status/500"), 500, "boom"},
        {local.url("/invalid"), 3840, "{\"unfinished\": "},
        {local.url("/body?is=123"), 3840, "fragments"},
        {local.url("/body?is=%22text%22"), 3840, "\"text\""},
        {local.url("/body?is=%20true%20"), 3840, "fragments"},
        {local.url("/body?is=null"), 3840, "fragments"},
        {local.url("/missing"), 404, "404"},
        {local.url("/loop"), -1007, "redirects"},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/json", -1004, ""},
        {"not a url", -1000, "not a url"},
        {"ftp://127.0.0.1/file", -1002, "ftp"},
    };
    for (const Case& c : cases) {
        Outcome outcome = get(c.url);
        ASSERT_TRUE(outcome.error) << c.url;
        EXPECT_EQ(outcome.error->code, c.code) << c.url;
        EXPECT_NE(outcome.error->text.find(c.textPart), std::string::npos) << outcome.error->text;
        EXPECT_TRUE(outcome.reply.isNil());
    }
    EXPECT_EQ((HttpError{-1001, "The request timed out."}).description(),
              "Error Domain=NSURLErrorDomain Code=-1001 \"The request timed out.\"");
}

TEST_F(HttpClientThreadTest, TopLevelArrayAndEmptyBodyAreSuccesses)
{
    // %5B1%5D sends [1]: a top-level array, unlike the scalars above, decodes as success.
    Outcome array = get(local.url("/body?is=%5B1%5D"));
    ASSERT_FALSE(array.error) << array.error->description();
    EXPECT_EQ(array.reply, Value::array({1}));

    Outcome outcome = get(local.url("/empty"));
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.reply.isNil());
}

TEST_F(HttpClientThreadTest, SlowServerTimesOut)
{
    // The server holds /slow until TearDown, so a 0.3 timeout must end the call with -1001.
    Outcome outcome = get(local.url("/slow"), {}, 0.3);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, -1001);
}

TEST_F(HttpClientThreadTest, CookiesOfEveryHopAreKeptAndSentBack)
{
    // Leaves sid=abc in the shared store for the redirect below to send back.
    ASSERT_FALSE(get(local.url("/cookies/set")).error);

    HttpClient::Request request;
    request.url = local.url("/cookies/redirect");
    auto [response, error] = send(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    // Once the redirect is followed, the response carries the final address and no pending
    // location.
    EXPECT_EQ(response->url, local.url("/cookies/echo"));
    EXPECT_EQ(response->location, "");
    // The longer path first: the cookie that the redirect hop set.
    EXPECT_EQ(response->body, "hop=1; sid=abc");
    // Both the sid cookie from the first call and the hop cookie set on the redirect hop are
    // stored.
    EXPECT_EQ(HttpCookieStorage::shared().cookies().size(), 2u);

    // Not following: the redirect itself is the response, and its cookie is still kept.
    HttpCookieStorage::shared().deleteAllCookies();
    request.followRedirects = false;
    std::tie(response, error) = send(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 302);
    EXPECT_EQ(response->url, local.url("/cookies/redirect"));
    // location is resolved to a full address, while the raw header keeps the server's relative
    // path.
    EXPECT_EQ(response->location, local.url("/cookies/echo"));
    EXPECT_EQ(response->header("location"), "/cookies/echo");
    // Only hop, since the store was emptied just before and only the redirect hop ran.
    ASSERT_EQ(HttpCookieStorage::shared().cookies().size(), 1u);
    EXPECT_EQ(HttpCookieStorage::shared().cookies()[0].name, "hop");

    // A cookie header of the caller's own replaces the stored ones.
    request.url = local.url("/cookies/echo");
    request.headers = {{"Cookie", "mine=1"}};
    std::tie(response, error) = send(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "mine=1");
}

TEST_F(HttpClientThreadTest, SendCarriesMethodBodyAndHeadersThroughRedirects)
{
    struct Case {
        std::string method;
        std::string path;
        std::string expectedMethod;
        std::string expectedBody;
        std::string expectedType;
    };
    const Case cases[] = {
        {"POST", "/echo", "POST", "a=1&b=2", "application/x-www-form-urlencoded"},
        {"PUT", "/echo", "PUT", "a=1&b=2", "application/x-www-form-urlencoded"},
        // A 303 turns a POST into a GET without its body; a 307 keeps both.
        {"POST", "/see-other", "GET", "", ""},
        {"POST", "/temporary", "POST", "a=1&b=2", "application/x-www-form-urlencoded"},
    };
    for (const Case& c : cases) {
        HttpClient::Request request;
        request.method = c.method;
        request.url = local.url(c.path);
        request.body = "a=1&b=2";
        // The last header has a line break in its name; the request still succeeds and the other
        // headers arrive.
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Custom", "yes"}, {"X-Bad\r\nX-Evil", "1"}};
        auto [response, error] = send(request);
        ASSERT_TRUE(response) << c.path << " " << error->description();
        EXPECT_EQ(response->status, 200);
        // Every case ends on /echo, directly or through one redirect.
        EXPECT_EQ(response->url, local.url("/echo"));
        Value echo = Value::fromJson(response->body);
        EXPECT_EQ(echo["method"].asString(), c.expectedMethod) << c.path;
        EXPECT_EQ(echo["body"].asString(), c.expectedBody) << c.path;
        EXPECT_EQ(echo["type"].asString(), c.expectedType) << c.path;
        EXPECT_EQ(echo["custom"].asString(), "yes") << c.path;
        // Header lookup ignores case.
        EXPECT_EQ(response->header("CONTENT-TYPE"), "application/json");
    }

    HttpClient::Request smuggling;
    // A method carrying a line break and a second request line is refused with -1000 and no
    // response.
    smuggling.method = "GET /other HTTP/1.1\r\nX:";
    smuggling.url = local.url("/echo");
    auto [response, error] = send(smuggling);
    EXPECT_FALSE(response);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, -1000);
}

TEST_F(HttpClientThreadTest, ManyTransfersAreInFlightAtOnce)
{
    // Each of these replies only once all of them have reached the server.
    togetherCount = 6;
    // Each transfer gets its own client, all kept in this vector until the end of the test.
    std::vector<std::shared_ptr<HttpClient>> clients;
    std::vector<std::shared_ptr<Outcome>> together;
    // If the client ran these one at a time, each would wait out the full 10 s and reply with
    // together false.
    for (int i = 0; i < togetherCount; ++i) {
        clients.push_back(HttpClient::create());
        together.push_back(startGet(*clients.back(), local.url("/together"), Value::dictionary({{"id", i}})));
    }
    std::vector<std::shared_ptr<Outcome>> plain;
    for (int i = 0; i < 40; ++i) {
        clients.push_back(HttpClient::create());
        plain.push_back(startGet(*clients.back(), local.url("/json"), Value::dictionary({{"id", i}})));
    }
    auto allDone = [](const auto& outcomes) {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& outcome) { return outcome->done; });
    };
    // All 46 transfers must finish within 20 s, which a client running the six held ones one after
    // another, 10 s each, would not manage.
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return allDone(together) && allDone(plain); }, 20s));
    for (int i = 0; i < togetherCount; ++i) {
        EXPECT_EQ(together[i]->reply["id"].asString(), std::to_string(i));
        EXPECT_TRUE(together[i]->reply["together"].asBool()) << i;
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(plain[i]->reply["target"].asString(), "/json?id=" + std::to_string(i));
}

TEST_F(HttpClientThreadTest, ReleasedClientStillCallsBackAndThenLetsGo)
{
    auto client = HttpClient::create();
    // token is captured by both callbacks, so watched expires only when both callbacks have been
    // destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watched = token;
    bool called = false;
    client->get(
        local.url("/slow"), {}, [&called, token](const Value& reply) { called = reply["slow"].asBool(); },
        [token](const HttpError&) {});
    // Dropping the test's own token and the client leaves the pending transfer as the only holder
    // of the callbacks.
    token.reset();
    client.reset();
    ASSERT_TRUE(waitForSlowRequests(1));
    release();
    // The reply still arrives although the client was released before it.
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return called; }));
    // The callbacks are let go once they have run.
    EXPECT_TRUE(RunLoop::main().spinUntil([&] { return watched.expired(); }));
}

TEST_F(HttpClientThreadTest, CancelDropsTheCallbacks)
{
    auto client = HttpClient::create();
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watched = token;
    bool called = false;
    client->get(
        local.url("/slow"), {}, [&called, token](const Value&) { called = true; },
        [&called, token](const HttpError&) { called = true; });
    token.reset();
    ASSERT_TRUE(waitForSlowRequests(1));
    // Cancelled while the server is still holding the request.
    client->cancel();
    // The callbacks are destroyed inside cancel() itself, not on a later turn.
    EXPECT_TRUE(watched.expired());
    release();

    // A later transfer that finishes shows the worker has moved on past the cancelled one.
    Outcome later = get(local.url("/json"));
    EXPECT_FALSE(later.error);
    // Runs anything still queued, so a late callback from the cancelled transfer would show in
    // called.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(called);
}

// A transfer counts as in flight until its callback has run: `corvel` and the fuzz harnesses wait for
// none to be left. The worker's idle wait is an hour here, so a transfer that the worker still holds
// after calling back (refused at once, cancelled, or answered within one turn on a reused
// connection) hangs the test instead of costing a second.
TEST_F(HttpClientThreadTest, TransfersEndWithTheirCallbacksWhileTheWorkerIdles)
{
    // Sets the worker's idle wait to an hour for this test and restores the default when the scope
    // ends, including after a failed ASSERT.
    struct IdleWait {
        IdleWait() { HttpWorker::shared().setIdleWait(1h); }
        ~IdleWait() { HttpWorker::shared().setIdleWait(HttpWorker::defaultIdleWait); }
    } idleWait;
    auto noneInFlight = [] { return RunLoop::main().spinUntil([] { return HttpClient::transfersInFlight() == 0; }); };

    constexpr int sequential = 30;
    LocalServer keptAlive;
    keptAlive.server.set_tcp_nodelay(true);  // else each reply waits for a delayed ACK
    keptAlive.server.Get("/json", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
    });
    keptAlive.start(sequential);
    // Refused before they go out: the callback comes from the same turn of the worker.
    for (const std::string url : {"ftp://127.0.0.1/refused", "http://[bad"}) {
        EXPECT_TRUE(get(url).error) << url;
        ASSERT_TRUE(noneInFlight()) << url;
    }
    // Thirty requests in a row to the same server; after each one the in-flight count must be back
    // to zero.
    for (int i = 0; i < sequential; ++i) {
        Outcome outcome = get(keptAlive.url("/json"));
        EXPECT_FALSE(outcome.error) << outcome.error->description();
        ASSERT_TRUE(noneInFlight()) << "request " << i;
    }

    auto client = HttpClient::create();
    startGet(*client, local.url("/slow"));
    ASSERT_TRUE(waitForSlowRequests(1));
    // Cancelled while held on the server: the count must drop to zero without the server ever
    // replying.
    client->cancel();
    EXPECT_TRUE(noneInFlight());
    release();
}

TEST_F(HttpClientThreadTest, ExitWithTransfersInFlightIsClean)
{
    // A fresh process for the exit: the worker thread of this one cannot be forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in a child process, which exits with 0 while /slow is still held; either callback would
    // abort, so a callback run during exit turns the exit code from 0 into an abort.
    EXPECT_EXIT(
        {
            auto client = HttpClient::create();
            auto watched = std::make_shared<int>(0);
            client->get(local.url("/slow"), {}, [watched](const Value&) { std::abort(); },
                        [watched](const HttpError&) { std::abort(); });
            waitForSlowRequests(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A reply may not take the app's memory: each kind of body has its limit, whether the server
// announces the length or not.
TEST_F(HttpClientThreadTest, BodiesOverTheirKindsLimitFail)
{
    using Kind = HttpClient::BodyKind;
    for (Kind kind : {Kind::Page, Kind::Image}) {
        // For each of Page and Image, with the length announced and streamed in chunks, a body of
        // exactly the limit arrives whole and one byte more fails with -1103.
        size_t limit = HttpClient::maximumBodySize(kind);
        for (const char* announce : {"0", "1"}) {
            HttpClient::Request request;
            request.kind = kind;
            request.url = local.url("/sized?announce=" + std::string(announce) + "&bytes=" + std::to_string(limit));
            auto [fits, noError] = send(request);
            ASSERT_TRUE(fits) << request.url;
            EXPECT_EQ(fits->body.size(), limit);

            request.url = local.url("/sized?announce=" + std::string(announce) + "&bytes=" + std::to_string(limit + 1));
            auto [none, error] = send(request);
            EXPECT_FALSE(none) << request.url;
            ASSERT_TRUE(error) << request.url;
            EXPECT_EQ(error->code, -1103);
        }
    }
    // get() fails the same way with a streamed body one byte over the ApiReply limit.
    Outcome reply = get(local.url("/sized?announce=0&bytes=" + std::to_string(HttpClient::maximumBodySize(Kind::ApiReply) + 1)));
    ASSERT_TRUE(reply.error);
    EXPECT_EQ(reply.error->code, -1103) << reply.error->description();
}
