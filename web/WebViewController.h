#pragma once

// The page screen on the older web view: the service's mobile web site (product and article pages,
// booking and order pages, the login page and, as MyViewController, the user centre of the tab
// "我的"), as PageViewController describes. Each loaded page of the service gets the screen as its
// script object "cvapi" (CorvelJsProtocol), whose operations the page calls on its script thread.
//
// Other screens open a page by making a WebViewController, setting pageUrl (and, for the login
// page, loginSuccessBlock), asking it to hide the bottom bar when pushed, and pushing it.
//
// Main thread (bridge calls aside); made with std::make_shared; owns its web view. Its continuation
// blocks keep alive what they capture.

#include "platform/web/UIWebView.h"
#include "web/PageViewController.h"

#include <memory>
#include <string>

class ScriptContext;

class WebViewController : public PageViewController, public UIWebViewDelegate {
public:
    WebViewController() = default;
    ~WebViewController() override;

    void viewDidLoad() override;

    // Run once, after the page's first log-out (the screen closes first).
    const Block& logoutBlock() const { return logoutBlock_; }
    void setLogoutBlock(Block block) { logoutBlock_ = std::move(block); }

    std::shared_ptr<UIWebView> webview() const { return webview_; }
    std::shared_ptr<ScriptContext> jsContext() const { return jsContext_; }

    void doJavaScriptFunction(const std::string& script) override;
    // Loads the order page of the last payment in this web view.
    void wxPaySuccess() override;

    // UIWebViewDelegate
    bool webViewShouldStartLoadWithRequest(UIWebView* webView, const URLRequest& request,
                                           UIWebViewNavigationType type) override;
    void webViewDidStartLoad(UIWebView* webView) override;
    void webViewDidFinishLoad(UIWebView* webView) override;
    void webViewDidFailLoadWithError(UIWebView* webView, const NSError& error) override;

protected:
    WebContentView* pageView() const override { return webview_.get(); }
    std::string currentAddress() const override;
    std::shared_ptr<PageViewController> makePageScreen() const override;
    void didLogout() override;

private:
    void installBridge();

    Block logoutBlock_;
    std::shared_ptr<UIWebView> webview_;
    std::shared_ptr<ScriptContext> jsContext_;
};
