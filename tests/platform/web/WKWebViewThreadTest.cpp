// The newer web view on the shared engine: decisions through the decision handler, script messages
// handed to the main thread, every one, with a bound on those in flight, and the page's dialogs
// without a UI delegate.

#include "platform/foundation/RunLoop.h"
#include "platform/web/WKWebView.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

// Decides as `policy` says (or not at all), and notes what the web view reports.
class Navigation : public WKNavigationDelegate {
public:
    void webViewDecidePolicyForNavigationAction(WKWebView*, const WKNavigationAction& action,
                                                const DecisionHandler& decisionHandler) override
    {
        asked.push_back(action.request.url);
        if (policy)
            decisionHandler(*policy);
        else
            late = decisionHandler;  // decided after the question has been answered: too late
    }
    void webViewDidFinishNavigation(WKWebView*) override { ++finished; }
    void webViewDidFailProvisionalNavigation(WKWebView*, const NSError& error) override { failures.push_back(error.code); }
    void webViewDidFailNavigation(WKWebView*, const NSError& error) override { failures.push_back(error.code); }

    std::optional<WKNavigationActionPolicy> policy = WKNavigationActionPolicy::Allow;
    DecisionHandler late;
    std::vector<std::string> asked;
    std::vector<long> failures;
    int finished = 0;
};

class Messages : public WKScriptMessageHandler {
public:
    void userContentControllerDidReceiveScriptMessage(WKUserContentController*, const WKScriptMessage& message) override
    {
        EXPECT_TRUE(isMainThread());
        bodies.push_back(message.body());
        pages.push_back(message.frameInfo().request.url);
    }
    std::vector<Value> bodies;
    std::vector<std::string> pages;
};

class WKWebViewThreadTest : public ::testing::Test {
protected:
    WKWebViewThreadTest()
    {
        configuration->userContentController()->addScriptMessageHandler(messages, "app");
        webView = std::make_shared<WKWebView>(CGRect{}, configuration);
        webView->setNavigationDelegate(navigation);
    }
    ~WKWebViewThreadTest() override
    {
        webView.reset();
        RunLoop::main().runUntilIdle();
    }

    bool show(const std::string& html)
    {
        int finished = navigation->finished;
        webView->loadHTMLString(html, kPage);
        return spinUntil([&] { return navigation->finished > finished && !webView->isLoading(); });
    }

    static constexpr const char* kPage = "http://127.0.0.1/page";
    std::shared_ptr<WKWebViewConfiguration> configuration = std::make_shared<WKWebViewConfiguration>();
    std::shared_ptr<Messages> messages = std::make_shared<Messages>();
    std::shared_ptr<Navigation> navigation = std::make_shared<Navigation>();
    std::shared_ptr<WKWebView> webView;
};

TEST_F(WKWebViewThreadTest, NavigationWithoutADecisionInTimeIsCancelledWithoutAFailure)
{
    ASSERT_TRUE(show("<title>First</title>"));
    navigation->policy.reset();
    webView->loadHTMLString("<title>Second</title>", "http://127.0.0.1/second");
    ASSERT_TRUE(spinUntil([&] { return navigation->late != nullptr && !webView->isLoading(); }));
    navigation->late(WKNavigationActionPolicy::Allow);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(webView->title(), "First");
    EXPECT_EQ(webView->URL(), kPage);
    EXPECT_TRUE(navigation->failures.empty());
}

TEST_F(WKWebViewThreadTest, MessagesReachTheMainThreadInOrderWithTheirPage)
{
    ASSERT_TRUE(show("<title>Posts</title><script>"
                     "webkit.messageHandlers.app.postMessage({n: 1, list: [1, 'two', null]});"
                     "webkit.messageHandlers.app.postMessage('text');"
                     "webkit.messageHandlers.app.postMessage();"
                     "document.title = typeof webkit.messageHandlers.other + ' ' + typeof __corvelMessagePort;"
                     "</script>"));
    ASSERT_TRUE(spinUntil([&] { return messages->bodies.size() == 3; }));
    EXPECT_EQ(messages->bodies[0], Value::fromJson(R"({"n": 1, "list": [1, "two", null]})"));
    EXPECT_EQ(messages->bodies[1], Value("text"));
    EXPECT_TRUE(messages->bodies[2].isNil());
    EXPECT_EQ(messages->pages, std::vector<std::string>(3, kPage));
    // Only registered names exist, and the port the handlers use is not left for the page.
    EXPECT_EQ(webView->title(), "undefined undefined");

    // A name removed since the page was loaded delivers nothing.
    configuration->userContentController()->removeScriptMessageHandlerForName("app");
    webView->evaluateJavaScript("webkit.messageHandlers.app.postMessage(4); 'posted'", [&](const Value& result) {
        EXPECT_EQ(result, Value("posted"));
        messages->bodies.push_back(Value("evaluated"));
    });
    ASSERT_TRUE(spinUntil([&] { return messages->bodies.size() == 4; }));
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(messages->bodies.size(), 4u);
    EXPECT_EQ(messages->bodies.back(), Value("evaluated"));
}

// A page that posts in a loop faster than the main thread takes its messages: none is lost, and
// they arrive in order (its script waits for room while a bounded number wait).
TEST_F(WKWebViewThreadTest, PageThatPostsInALoopHasEveryMessageDeliveredInOrder)
{
    const int count = 20 * int(WKWebView::kMaximumPendingMessages);
    ASSERT_TRUE(show("<title>Flood</title><button id='go' onclick='"
                     "for (var i = 0; i < " + std::to_string(count) + "; i++) webkit.messageHandlers.app.postMessage(i);"
                     "document.title = \"done\"'>go</button>"));
    ASSERT_TRUE(webView->tapElement("go"));
    ASSERT_TRUE(spinUntil([&] { return webView->title() == "done" && messages->bodies.size() == size_t(count); }));
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(messages->bodies.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(messages->bodies[size_t(i)], Value(i));

    webView->evaluateJavaScript("webkit.messageHandlers.app.postMessage('again')");
    EXPECT_TRUE(spinUntil([&] { return messages->bodies.back() == Value("again"); }));
}

TEST_F(WKWebViewThreadTest, WithoutAUIDelegateAlertReturnsAndConfirmAnswersNo)
{
    ASSERT_TRUE(show("<title>Dialogs</title><script>alert('hi'); document.title = String(confirm('ok?'));</script>"));
    EXPECT_EQ(webView->title(), "false");
    EXPECT_EQ(webView->alerts(), (std::vector<std::string>{"hi", "ok?"}));
}

} // namespace
