// Page screens against pages that try to freeze the app, leak the login or plant cookies. The
// hostile site is a test server of its own; it stands for the service's own web domain unless a case
// reaches it under another host name ("localhost").

#include "PageTestFixture.h"

#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "web/PageScriptState.h"

#include "../platform/net/LocalServer.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

class HostilePageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        page("/plain.html", "<title>Plain</title><p>plain text</p>");
        page("/runaway-inline.html", "<title>Runaway</title>"
                                     "<script>document.cookie = 'stage=1'; for (;;) {}</script>"
                                     "<script>document.cookie = 'stage=2'; for (;;) {}</script>"
                                     "<script>document.cookie = 'stage=3'; for (;;) {}</script>");
        // Once it has the bridge, the page sets a bar button whose script the next tap runs, then
        // keeps its script thread busy.
        page("/runaway-timer.html", R"(<title>Timer</title><script>
            var timer = setInterval(function () {
                if (!window.cvapi)
                    return;
                clearInterval(timer);
                cvapi.setNavRightContentActionTypeActionContent('1', 'more', '2', "document.cookie = 'tapped=1'");
                document.cookie = 'stage=timer';
                for (;;) {}
            }, 10);</script>)");
        hostile.server.Get("/cookies.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "session=s1; HttpOnly; Path=/");
            response.set_content(R"(<title>Cookies</title><script>
                document.cookie = 'session=forged; Path=/';
                document.cookie = 'session=; Max-Age=0; Path=/';
                document.cookie = 'planted=1; Domain=localhost; Path=/';
                document.cookie = 'mine=1; Path=/';
                document.title = 'done';</script>)", "text/html");
        });
        page("/flood.html", R"(<title>Flood</title><script>
            var timer = setInterval(function () {
                if (!window.cvapi)
                    return;
                clearInterval(timer);
                for (var i = 0;; i++)
                    cvapi.setTopbarTitle(String(i));
            }, 10);</script>)");
        page("/navigations.html", R"(<title>Navigations</title>
            <a id="file" href="file:///etc/passwd">file</a>
            <a id="ftp" href="ftp://127.0.0.1/x">ftp</a>
            <a id="redirect" href="/to-file">redirect</a>
            <button id="script" onclick="location.href = 'javascript:document.title=%22ran%22'">script</button>)");
        hostile.server.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/passwd");
        });
        // A page that never ends.
        hostile.server.Get("/endless.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
                std::string chunk = "<p>" + std::string(64 * 1024, 'x') + "</p>";
                return sink.write(chunk.data(), chunk.size());
            });
        });
        hostile.start();
        hostileHost = "127.0.0.1:" + std::to_string(hostile.port());
        AppConfig::setWebDomains({hostileHost});
    }

    // Serves `html` at `path` and notes every request for it.
    void page(const std::string& path, const std::string& html)
    {
        hostile.server.Get(path, [this, html](const httplib::Request& request, httplib::Response& response) {
            note(request);
            response.set_content(html, "text/html");
        });
    }

    void note(const httplib::Request& request)
    {
        Value query = Value::Dictionary{};
        for (const auto& [key, value] : request.params)
            query.set(key, value);
        std::lock_guard lock(mutex);
        seen.push_back({request.path, query});
    }

    // The value of the shared cookie `name`; "" when there is none.
    static std::string cookie(const std::string& name)
    {
        for (const HttpCookie& stored : HttpCookieStorage::shared().cookies()) {
            if (stored.name == name)
                return stored.value;
        }
        return {};
    }

    // The decoded queries of the requests for `path`, in order.
    std::vector<Value> queriesFor(const std::string& path)
    {
        std::lock_guard lock(mutex);
        std::vector<Value> found;
        for (const auto& [seenPath, query] : seen) {
            if (seenPath == path)
                found.push_back(query);
        }
        return found;
    }

    // The hostile site under its own-domain name, and under a foreign one.
    std::string own(const std::string& path) const { return "http://" + hostileHost + path; }
    std::string foreign(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(hostile.port()) + path;
    }

    LocalServer hostile;
    std::string hostileHost;
    std::mutex mutex;
    std::vector<std::pair<std::string, Value>> seen;
};

// A page may hand any text to setUserInfo as the ticket; the rewrite that signs own pages must still
// end, and the page must receive the ticket as it was signed.
TEST_F(HostilePageTest, TicketOfAnyTextIsCarriedByOneSignedLoad)
{
    for (const std::string ticket : {"t#1", "t 1", "t%41", "票&x=?y"}) {
        SCOPED_TRACE(ticket);
        StorageCenter::sharedInstance().setUserObject(Value(ticket), "appTicket");
        size_t before = queriesFor("/plain.html").size();
        auto screen = open(own("/plain.html"), [](WebViewController& p) { return p.webview()->title() == "Plain"; });
        EXPECT_FALSE(errorViewShown(*screen));
        auto queries = queriesFor("/plain.html");
        ASSERT_EQ(queries.size(), before + 1);
        EXPECT_EQ(queries.back()["app_ticket"].asString(), ticket);
        EXPECT_EQ(queries.back()["platform"].asString(), "ios");
        navigation->popViewControllerAnimated(false);
    }
}

// A page's script can neither forge nor delete the server's HttpOnly session, nor plant a cookie for
// a public suffix ("localhost" stands for "com": every site under it would receive the cookie).
TEST_F(HostilePageTest, PageScriptsCannotTouchTheSessionOrPlantCookiesForAPublicSuffix)
{
    std::string address = "http://shop.localhost:" + std::to_string(hostile.port()) + "/cookies.html";
    auto screen = open(address, [](WebViewController& p) { return p.webview()->title() == "done"; });
    std::vector<std::string> stored;
    for (const HttpCookie& kept : HttpCookieStorage::shared().cookies())
        stored.push_back(kept.name + "=" + kept.value + "@" + kept.domain + (kept.httpOnly ? " HttpOnly" : ""));
    EXPECT_EQ(stored, (std::vector<std::string>{"session=s1@shop.localhost HttpOnly", "mine=1@shop.localhost"}));
}

TEST_F(HostilePageTest, PageBeyondTheSizeLimitFailsWithTheErrorView)
{
    auto screen = std::make_shared<WebViewController>();
    screen->setPageUrl(foreign("/endless.html"));
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(spinUntil([&] { return errorViewShown(*screen); }));
    EXPECT_FALSE(screen->webview()->isLoading());
}

// A bridge call in an endless loop: the screen keeps up with it, and the main queue stays short.
TEST_F(HostilePageTest, BridgeCallsInALoopDoNotGrowTheMainQueue)
{
    auto screen = std::make_shared<WebViewController>();
    screen->setPageUrl(own("/flood.html"));
    navigation->pushViewController(screen, false);
    size_t longest = 0;
    ASSERT_TRUE(spinUntil([&] {
        longest = std::max(longest, RunLoop::main().pendingPostedCount());
        const std::string& title = screen->title();
        return !title.empty() && std::isdigit(static_cast<unsigned char>(title[0])) && std::stol(title) >= 20000;
    }));
    EXPECT_LE(longest, 16u) << "one task takes whatever the page called meanwhile";
}

// A page that floods the bar and then hands over users: every hand-over runs, in order, the road
// that opened the page goes on once, and the bar ends with the newest title.
TEST_F(HostilePageTest, HandOversAfterAFloodOfTitlesAllRunInOrder)
{
    page("/flood-login.html", R"(<title>Flood</title><script>
        var timer = setInterval(function () {
            if (!window.cvapi)
                return;
            clearInterval(timer);
            for (var i = 0; i < 300; i++)
                cvapi.setTopbarTitle('t' + i);
            for (var user = 0; user < 200; user++) {
                cvapi.setUserInfo({user_id: user, ticket: 'tk-' + user, im_account: 'im'});
                cvapi.setNavRightContentActionTypeActionContent('1', 'b' + user, '1', 'http://x/' + user);
            }
            cvapi.setTopbarTitle('done');
        }, 10);</script>)");
    auto screen = std::make_shared<WebViewController>();
    screen->setPageUrl(own("/flood-login.html"));
    auto storedUser = [] { return StorageCenter::sharedInstance().getObjectForKey("userid").asString(); };
    std::vector<std::string> handedOver, continued;
    auto observer = std::make_shared<int>();
    NotificationCenter::defaultCenter().addObserver(observer, PageViewController::userChangedNotification,
                                                    [&](const Notification&) { handedOver.push_back(storedUser()); });
    screen->setLoginSuccessBlock([&] { continued.push_back(storedUser()); });
    // A screen over it: the hand-over runs the continuation, and closes no other screen.
    auto above = std::make_shared<UIViewController>();
    navigation->setViewControllers({root, screen, above});
    screen->view();
    ASSERT_TRUE(spinUntil([&] { return screen->title() == "done"; }));
    ASSERT_EQ(handedOver.size(), 200u);
    for (size_t user = 0; user < handedOver.size(); ++user)
        ASSERT_EQ(handedOver[user], std::to_string(user));
    EXPECT_EQ(continued, std::vector<std::string>{"0"});
    EXPECT_EQ(navigation->topViewController(), above);
    EXPECT_EQ(StorageCenter::sharedInstance().getObjectForKey("appTicket"), Value("tk-199"));
    EXPECT_EQ(screen->rightNavigationButtonLink(), "http://x/199");
    auto item = screen->navigationItem().rightBarButtonItem();
    auto* button = item ? dynamic_cast<UIButton*>(item->customView().get()) : nullptr;
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "b199");
}

// The login ticket and the bridge belong to the service's own hosts: a foreign host that names the
// service's domain in its address gets neither.
TEST_F(HostilePageTest, ForeignHostGetsNeitherTheTicketNorTheBridge)
{
    StorageCenter::sharedInstance().setUserObject(Value("secret"), "appTicket");
    struct Case {
        std::string address;
        bool ownSite;
    };
    for (const Case& c : {Case{foreign("/plain.html?next=" + hostileHost), false}, Case{own("/plain.html"), true}}) {
        SCOPED_TRACE(c.address);
        auto screen = open(c.address, [](WebViewController& p) { return p.webview()->title() == "Plain"; });
        Value query = queriesFor("/plain.html").back();
        EXPECT_EQ(query.contains("app_ticket"), c.ownSite);
        EXPECT_EQ(query.contains("sign"), c.ownSite);
        EXPECT_EQ(screen->jsContext()->evaluateScript("typeof cvapi").asString(), c.ownSite ? "object" : "undefined");
        navigation->popViewControllerAnimated(false);
    }
}

// Navigations that leave the web are dropped as a browser drops them, without the error view; a
// "javascript:" address runs in the page.
TEST_F(HostilePageTest, NavigationsOutsideTheWebAreDroppedAndScriptAddressesRun)
{
    auto screen = open(own("/navigations.html"), [](WebViewController& p) { return p.webview()->title() == "Navigations"; });
    for (const char* link : {"file", "ftp", "redirect"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(screen->webview()->tapElement(link));
        drain();
        ASSERT_TRUE(spinUntil([&] { return !screen->webview()->isLoading(); }));
        drain();
        EXPECT_FALSE(errorViewShown(*screen));
        EXPECT_EQ(screen->webview()->title(), "Navigations");
    }
    ASSERT_TRUE(screen->webview()->tapElement("script"));
    EXPECT_TRUE(spinUntil([&] { return screen->webview()->title() == "ran"; }));
    EXPECT_FALSE(errorViewShown(*screen));
}

// Leaving a page whose script runs away returns at once: the script is ended (the engine's own
// time limit is 10 seconds here) and the page's remaining scripts never start.
TEST_F(HostilePageTest, RunawayScriptsEndWhenTheUserLeavesThePage)
{
    struct Case {
        std::string path;
        std::string stage;  // what the page has written once its script runs away
    };
    for (const Case& c : {Case{"/runaway-inline.html", "1"}, Case{"/runaway-timer.html", "timer"}}) {
        SCOPED_TRACE(c.path);
        auto screen = std::make_shared<WebViewController>();
        screen->setPageUrl(own(c.path));
        navigation->pushViewController(screen, false);
        ASSERT_TRUE(spinUntil([&] { return cookie("stage") == c.stage; }));
        if (c.stage == "timer") {
            ASSERT_TRUE(spinUntil([&] { return !screen->rightNavigationButtonFunc().empty(); }));
        }

        auto start = std::chrono::steady_clock::now();
        screen->rightButtonClick(nullptr);  // its script waits behind the runaway one
        screen->leftButtonClick(nullptr);
        std::weak_ptr<WebViewController> left = screen;
        screen.reset();
        ASSERT_TRUE(spinUntil([&] { return left.expired(); }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(cookie("stage"), c.stage) << "no further script of the page started";
        EXPECT_EQ(cookie("tapped"), "");
    }
}

} // namespace
