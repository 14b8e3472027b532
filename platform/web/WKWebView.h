#pragma once

// WKWebView: the newer web view. It stands on the same engine as UIWebView (WebFrame: loading over
// the shared HTTP client and cookies, the history, the page's scripts on the view's own script
// thread with the same time limit and interruptions) and differs in how the app meets it:
//
// - Navigation: the navigation delegate decides every navigation through a decision handler, which
//   it must call before it returns (a decision not made by then cancels the navigation, and a later
//   call is ignored). Refused navigations are not reported as failures; a load that fails before
//   its page arrived is a provisional failure, one that fails afterwards a plain failure.
// - Scripts reach the app by posting messages to the handlers of the configuration's user content
//   controller (window.webkit.messageHandlers.<name>.postMessage(body)); each message reaches its
//   handler on the main thread, in order, and none is dropped on the way. Messages of a page that
//   has since been left are not delivered. A page that posts in a loop cannot grow memory without
//   bound: while kMaximumPendingMessages wait for the main thread, its script waits for room (at
//   most kLongestMessageWait per message, and not once the view is gone), and one task on the main
//   queue takes everything waiting.
// - The app runs script with evaluateJavaScript, whose result comes later on the main thread.
// - A page's alert() and confirm() wait, on the page's script thread, until the UI delegate's
//   completion handler is called; without a UI delegate alert() returns at once and confirm()
//   answers false, and a completion handler dropped uncalled answers false.
//
// Ownership and thread as for every view; the delegates are held weakly and told everything on
// the main thread.

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/web/URLRequest.h"
#include "platform/web/WKScriptMessage.h"
#include "platform/web/WKWebViewConfiguration.h"
#include "platform/web/WebContentView.h"
#include "platform/web/WebFrame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class WKWebView;

enum class WKNavigationType { LinkActivated = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = -1 };
enum class WKNavigationActionPolicy { Cancel, Allow };

struct WKNavigationAction {
    URLRequest request;
    WKNavigationType navigationType = WKNavigationType::Other;
};

class WKNavigationDelegate {
public:
    using DecisionHandler = std::function<void(WKNavigationActionPolicy)>;
    virtual ~WKNavigationDelegate() = default;
    virtual void webViewDecidePolicyForNavigationAction(WKWebView*, const WKNavigationAction&,
                                                        const DecisionHandler& decisionHandler)
    {
        decisionHandler(WKNavigationActionPolicy::Allow);
    }
    virtual void webViewDidStartProvisionalNavigation(WKWebView*) {}
    virtual void webViewDidCommitNavigation(WKWebView*) {}
    virtual void webViewDidFinishNavigation(WKWebView*) {}
    virtual void webViewDidFailNavigation(WKWebView*, const NSError&) {}
    virtual void webViewDidFailProvisionalNavigation(WKWebView*, const NSError&) {}
};

class WKUIDelegate {
public:
    virtual ~WKUIDelegate() = default;
    // Return false to leave the dialog to the web view (alert returns at once, confirm answers false).
    virtual bool webViewRunJavaScriptAlertPanelWithMessage(WKWebView*, const std::string& /*message*/,
                                                           const WKFrameInfo&, std::function<void()> /*completionHandler*/)
    {
        return false;
    }
    virtual bool webViewRunJavaScriptConfirmPanelWithMessage(WKWebView*, const std::string& /*message*/,
                                                             const WKFrameInfo&,
                                                             std::function<void(bool)> /*completionHandler*/)
    {
        return false;
    }
};

class WKWebView : public WebContentView, private WebFrame::Client {
public:
    static constexpr size_t kMaximumPendingMessages = 64;
    static constexpr std::chrono::seconds kLongestMessageWait{1};

    WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration);
    ~WKWebView() override;
    WKWebView(const WKWebView&) = delete;
    WKWebView& operator=(const WKWebView&) = delete;

    const std::shared_ptr<WKWebViewConfiguration>& configuration() const { return configuration_; }
    std::weak_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_; }
    void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) { navigationDelegate_ = std::move(delegate); }
    std::weak_ptr<WKUIDelegate> UIDelegate() const { return uiDelegate_; }
    void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }

    // The address of the page shown; while the first page is on its way, that page's address.
    std::string URL() const { return frame().request().url; }

    // Runs script text in the page shown; its result reaches the handler (if any) later on the main
    // thread: nil for undefined, for a script that failed and when there is no page.
    using EvaluationHandler = std::function<void(const Value& result)>;
    void evaluateJavaScript(const std::string& script, EvaluationHandler completionHandler = {});

private:
    bool shouldStartLoad(const URLRequest& request, UIWebViewNavigationType type) override;
    void didStartLoad() override;
    void didCommitLoad() override;
    void didFinishLoad() override;
    void didFailLoad(const NSError& error, bool afterCommit) override;
    PageScriptSetup pageScriptSetup() override;
    void runScriptDialog(const std::string& kind, const std::string& text, std::function<void(bool)> answer) override;

    void deliverMessage(uint64_t page, const std::string& name, const Value& body);
    void deliverWaitingMessages();

    std::shared_ptr<WKWebViewConfiguration> configuration_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
    uint64_t page_ = 0;  // grows with every committed page; messages carry the page they came from
    bool refusedByPolicy_ = false;  // the failure the frame reports next is the delegate's refusal
    struct MessageLine;
    std::shared_ptr<MessageLine> messageLine_;
};
