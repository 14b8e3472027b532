#pragma once

// The page screen on the newer web view: the same job as WebViewController (PageViewController
// holds what the two share) on a WKWebView of the app's shared process pool. Its pages reach the
// nine bridge operations by posting script messages to the handler "cvapi":
//
//     window.webkit.messageHandlers.cvapi.postMessage({function: "setTopbarTitle", params: ["Title"]})
//
// "function" names one of the nine operations, "params" holds its arguments in order (absent: none;
// a position past the end reads as the empty text). Messages arrive on the main thread, where the
// operations run. A message whose body is no dictionary, whose function is none of the nine, whose
// params are no list, or which comes from a page outside the service is ignored. A page's alert()
// and confirm() show as the app's alerts and the page waits for the answer.
//
// No screen of the app opens one; a WkWebViewController opens its new pages, its replacement (back
// rule type 2) and the order page after a payment as WkWebViewControllers.
//
// Main thread; made with std::make_shared; owns its web view. The web view's content controller
// holds the screen's message handler while the screen lives, and the handler holds the screen only
// weakly, so that the screen, its web view and the controller go together.

#include "platform/web/WKWebView.h"
#include "web/PageViewController.h"

#include <memory>
#include <string>

class WkWebViewController : public PageViewController,
                            public WKUIDelegate,
                            public WKScriptMessageHandler,
                            public WKNavigationDelegate {
public:
    // The name of the script message handler the pages post to.
    static constexpr const char* kMessageHandlerName = "cvapi";

    WkWebViewController() = default;
    ~WkWebViewController() override;

    void viewDidLoad() override;

    std::shared_ptr<WKWebView> webview() const { return webview_; }
    // The request of the first page.
    const URLRequest& urlRequest() const { return urlRequest_; }

    void doJavaScriptFunction(const std::string& script) override;
    // Opens the order page of the last payment as a new screen.
    void wxPaySuccess() override;
    // Sets the bar title to the page's document title, once the page has answered.
    void setWebViewTitle();

    // WKScriptMessageHandler
    void userContentControllerDidReceiveScriptMessage(WKUserContentController* controller,
                                                      const WKScriptMessage& message) override;

    // WKNavigationDelegate
    void webViewDecidePolicyForNavigationAction(WKWebView* webView, const WKNavigationAction& action,
                                                const DecisionHandler& decisionHandler) override;
    void webViewDidStartProvisionalNavigation(WKWebView* webView) override;
    void webViewDidFinishNavigation(WKWebView* webView) override;
    void webViewDidFailNavigation(WKWebView* webView, const NSError& error) override;

    // WKUIDelegate
    bool webViewRunJavaScriptAlertPanelWithMessage(WKWebView* webView, const std::string& message,
                                                   const WKFrameInfo& frame, std::function<void()> completionHandler) override;
    bool webViewRunJavaScriptConfirmPanelWithMessage(WKWebView* webView, const std::string& message,
                                                     const WKFrameInfo& frame,
                                                     std::function<void(bool)> completionHandler) override;

protected:
    WebContentView* pageView() const override { return webview_.get(); }
    std::string currentAddress() const override;
    std::shared_ptr<PageViewController> makePageScreen() const override;

private:
    class MessageForwarder;

    std::shared_ptr<WKWebView> webview_;
    URLRequest urlRequest_;
};
