// The page screen on the newer web view: script messages in place of the bridge object, and the
// navigation and load cycle it shares with the older screen (the page's dialogs: PageDialogTest).

#include "PageTestFixture.h"

#include "core/base/CommonFunction.h"
#include "core/store/StorageCenter.h"
#include "web/PageScriptState.h"
#include "web/WkWebViewController.h"

#include "../platform/net/LocalServer.h"

#include <atomic>
#include <mutex>

namespace {

// Notes whether each script message reached the screen on the main thread.
class RecordingScreen : public WkWebViewController {
public:
    void userContentControllerDidReceiveScriptMessage(WKUserContentController* controller,
                                                      const WKScriptMessage& message) override
    {
        ++messages;
        if (!isMainThread())
            ++offMainThread;
        WkWebViewController::userContentControllerDidReceiveScriptMessage(controller, message);
    }

    int messages = 0;
    int offMainThread = 0;
};

class WkWebViewControllerTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        site.server.Get("/plain.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<title>Plain</title><p>plain</p>", "text/html");
        });
        site.server.Get("/posts.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"(<title>Posts</title><script>
                window.webkit.messageHandlers.cvapi.postMessage({function: 'setTopbarTitle', params: ['标题']});
                </script>)", "text/html");
        });
        site.start();
        ownHost = "127.0.0.1:" + std::to_string(site.port());
        AppConfig::setWebDomains({ownHost});
        AppConfig::setMobileWebHost("http://" + ownHost);
    }

    std::string own(const std::string& path) const { return "http://" + ownHost + path; }

    template <typename Screen = WkWebViewController>
    std::shared_ptr<Screen> openWk(const std::string& address)
    {
        auto screen = std::make_shared<Screen>();
        screen->setPageUrl(address);
        navigation->pushViewController(screen, false);
        EXPECT_TRUE(spinUntil([&] { return screen->webview() && !screen->webview()->isLoading(); })) << address;
        return screen;
    }

    // Posts `body` (script text) to "cvapi" from the page, then a marker that becomes the right
    // button's link, and waits for the marker: every message before it has been handled.
    static void post(WkWebViewController& screen, const std::string& body)
    {
        static int marks = 0;
        std::string mark = "mark" + std::to_string(++marks);
        screen.webview()->evaluateJavaScript(
            "window.webkit.messageHandlers.cvapi.postMessage(" + body + ");"
            "window.webkit.messageHandlers.cvapi.postMessage({function: 'setNavRightContentActionTypeActionContent',"
            " params: ['1', 'more', '1', '" + mark + "']});");
        ASSERT_TRUE(spinUntil([&] { return screen.rightNavigationButtonLink() == mark; })) << body;
    }

    LocalServer site;
    std::string ownHost;
};

TEST_F(WkWebViewControllerTest, ScriptMessagesReachTheOperationsOnTheMainThread)
{
    auto screen = openWk<RecordingScreen>(own("/posts.html?platform=1"));
    ASSERT_TRUE(spinUntil([&] { return screen->title() == "标题"; }));
    post(*screen, "{function: 'setPageType', params: ['productDetail']}");
    EXPECT_EQ(screen->pageViewType(), PageViewTypeProduct);
    EXPECT_GE(screen->messages, 3);
    EXPECT_EQ(screen->offMainThread, 0);
    // The first request is kept, and the pool is the app's one.
    EXPECT_EQ(screen->urlRequest().url, own("/posts.html?platform=1"));
    EXPECT_EQ(screen->webview()->configuration()->processPool(), CommonFunction::sharedWKProcessPool());
}

TEST_F(WkWebViewControllerTest, WrongArgumentTypesGetDefaultsOrAreIgnored)
{
    auto screen = openWk(own("/plain.html?platform=1"));
    post(*screen, "{function: 'setTopbarTitle', params: ['kept']}");
    ASSERT_EQ(screen->title(), "kept");

    // Ignored: no dictionary, a function that is no text or none of the nine, params that are no list.
    for (const char* body : {"'setTopbarTitle'", "[1, 2]", "null", "{function: 7, params: ['x']}",
                             "{function: 'alert', params: ['x']}", "{params: ['x']}",
                             "{function: 'setTopbarTitle', params: 'x'}", "{function: 'setTopbarTitle', params: {a: 1}}"}) {
        post(*screen, body);
        EXPECT_EQ(screen->title(), "kept") << body;
    }

    // Texts from other values, as the bridge object converts them; missing ones are empty.
    struct Case {
        const char* body;
        const char* title;
    };
    for (const Case& c : {Case{"{function: 'setTopbarTitle', params: [12.5]}", "12.5"},
                          Case{"{function: 'setTopbarTitle', params: [true]}", "true"},
                          Case{"{function: 'setTopbarTitle', params: [{a: 1}]}", "[object Object]"},
                          Case{"{function: 'setTopbarTitle', params: [null]}", ""},
                          Case{"{function: 'setTopbarTitle', params: []}", ""},
                          Case{"{function: 'setTopbarTitle'}", ""}}) {
        post(*screen, "{function: 'setTopbarTitle', params: ['before']}");
        post(*screen, c.body);
        EXPECT_EQ(screen->title(), c.title) << c.body;
    }

    // A user that is no dictionary is refused; pay data of any type starts nothing.
    post(*screen, "{function: 'setUserInfo', params: ['im_account']}");
    post(*screen, "{function: 'setUserInfo', params: [[{im_account: 'a'}]]}");
    post(*screen, "{function: 'payType', params: [null, 7]}");
    post(*screen, "{function: 'payType', params: ['x', 'weixin']}");
    EXPECT_TRUE(StorageCenter::sharedInstance().getObjectForKey("imAccount").isNil());
    post(*screen, "{function: 'setUserInfo', params: [{im_account: 'traveller', user_id: 5}]}");
    EXPECT_EQ(StorageCenter::sharedInstance().getObjectForKey("imAccount").asString(), "traveller");
}

TEST_F(WkWebViewControllerTest, BackRuleTypeIsKeptAsPassedAndReplacesWithTheNewerScreen)
{
    auto screen = openWk(own("/plain.html?platform=1"));
    std::string address = screen->webview()->URL();
    post(*screen, "{function: 'setBackCurrentTargetMsg', params: [1, 'here', 'there', '']}");
    EXPECT_EQ(screen->backActionDictionary()[address]["type"], Value(1));
    post(*screen, "{function: 'setBackCurrentTargetMsg', params: ['2', 'here', '" + own("/plain.html?platform=2") + "']}");
    Value rule = screen->backActionDictionary()[address];
    EXPECT_EQ(rule["type"], Value("2"));
    EXPECT_EQ(rule["alertMsg"], Value(""));

    screen->leftButtonClick(nullptr);
    auto replacement = std::dynamic_pointer_cast<WkWebViewController>(navigation->topViewController());
    ASSERT_TRUE(replacement && replacement != screen);
    EXPECT_EQ(replacement->pageUrl(), own("/plain.html?platform=2"));
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(WkWebViewControllerTest, RightButtonScriptDocumentTitleAndOrderPageGoThroughTheNewerWebView)
{
    auto screen = openWk(own("/plain.html?platform=1"));
    post(*screen, "{function: 'setNavRightContentActionTypeActionContent', params: ['1', 'more', '2', "
                  "\"document.title = 'ran'\"]}");
    screen->rightButtonClick(nullptr);
    ASSERT_TRUE(spinUntil([&] { return screen->webview()->title() == "ran"; }));
    screen->setWebViewTitle();
    ASSERT_TRUE(spinUntil([&] { return screen->title() == "ran"; }));

    // After a payment the order page opens as a new screen of the same kind, also for an empty order.
    StorageCenter::sharedInstance().setUserObject("", "lastPayOid");
    screen->wxPaySuccess();
    auto order = std::dynamic_pointer_cast<WkWebViewController>(navigation->topViewController());
    ASSERT_TRUE(order && order != screen);
    EXPECT_NE(order->pageUrl().find("/Order/index"), std::string::npos);
    EXPECT_EQ(screen->webview()->title(), "ran");  // the paying page stays as it was
}

// The signed parameters carry the login ticket: the right button's link takes them to the service's
// own hosts only, on either web view.
TEST_F(WkWebViewControllerTest, RightButtonLinkToAnotherSiteGoesWithoutTheSignedParameters)
{
    StorageCenter::sharedInstance().setUserObject("tk-1001", "appTicket");
    LocalServer foreign;
    std::mutex mutex;
    std::vector<std::string> seen;
    foreign.server.Get("/navlink", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seen.push_back(request.target);
        response.set_content("<title>Foreign</title>", "text/html");
    });
    foreign.start();
    const std::string link = "http://127.0.0.1:" + std::to_string(foreign.port()) + "/navlink?x=1";

    std::vector<std::shared_ptr<PageViewController>> screens = {openWk(own("/plain.html?platform=1")),
                                                                open(own("/plain.html?platform=1"))};
    for (const auto& screen : screens) {
        screen->setNavRight("1", "RL", "1", link);
        screen->rightButtonClick(nullptr);
        ASSERT_TRUE(spinUntil([&] {
            std::lock_guard lock(mutex);
            return !seen.empty();
        }));
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen, std::vector<std::string>{"/navlink?x=1"});
        seen.clear();
    }
}

// A page that calls in a loop: its titles end on the newest, and a log-in after them holds.
TEST_F(WkWebViewControllerTest, FloodOfCallsEndsOnTheLastTitleAndKeepsTheLogIn)
{
    for (int titles : {70, 10000}) {
        SCOPED_TRACE(titles);
        StorageCenter::sharedInstance().removeUserInfo();
        auto screen = openWk(own("/plain.html"));
        screen->webview()->evaluateJavaScript(
            "for (let i = 1; i <= " + std::to_string(titles) + "; ++i)"
            "  window.webkit.messageHandlers.cvapi.postMessage({function: 'setTopbarTitle', params: ['t' + i]});"
            "window.webkit.messageHandlers.cvapi.postMessage("
            "  {function: 'setUserInfo', params: [{im_account: 'traveller', ticket: 'tk-1001'}]});");
        ASSERT_TRUE(spinUntil([] { return StorageCenter::sharedInstance().getObjectForKey("appTicket").isString(); }));
        EXPECT_EQ(StorageCenter::sharedInstance().getObjectForKey("appTicket"), Value("tk-1001"));
        EXPECT_EQ(screen->title(), "t" + std::to_string(titles));
        navigation->popViewControllerAnimated(false);
    }
}

TEST_F(WkWebViewControllerTest, ForeignPagesReachNoOperation)
{
    auto screen = openWk("http://localhost:" + std::to_string(site.port()) + "/posts.html");
    // The page's message went out while it loaded; a marker of the service would show it had come.
    drain();
    EXPECT_EQ(screen->title(), "");

}

TEST_F(WkWebViewControllerTest, UnreachableFirstPageKeepsTheSpinnerAndShowsNoErrorView)
{
    auto screen = openWk("http://127.0.0.1:1/nothing.html");
    EXPECT_FALSE(errorViewShown(*screen));
    EXPECT_TRUE(spinnerShown(*screen));
}

} // namespace
