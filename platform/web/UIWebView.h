#pragma once

// UIWebView: a view that shows web pages. It loads over the HTTP client with the shared cookies,
// keeps its back/forward history, asks its delegate before every navigation (the first load, link
// taps, form posts, each redirect hop, and location changes and history moves made by the page's
// scripts) and reports start, finish and failure to it (NSURLErrorCancelled -999 when a newer load
// or stopLoading cancels a load, WebKitErrorFrameLoadInterruptedByPolicyChange 102 when the delegate
// refuses a navigation; the page shown stays). Pages are not laid out or drawn: the view keeps the
// document that scripts read and write and what a person would see of it.
//
// The page's scripts run in a JavaScriptCore context on the view's own script thread. The app
// reaches that context under the key path "documentView.webView.mainFrame.javaScriptContext" and
// extends it with native objects, whose functions are then called on the script thread.
//
// A page's alert() and confirm() ask the person, as the phone's web view does by itself: the view
// presents a ScriptDialogAlert from the screen it is shown in, and the page's script waits for the
// answer (never the main thread). A view in no screen has no one to ask: alert() returns and
// confirm() answers false. The page left, an interruption or the view going ends the wait, with
// the same answers.
//
// Ownership and thread as for every view; the delegate is held weakly and told everything on the
// main thread. Destroying the view stops its script thread; nothing is reported after that.

#include "platform/foundation/NSError.h"
#include "platform/web/ScriptContext.h"
#include "platform/web/URLRequest.h"
#include "platform/web/WebContentView.h"
#include "platform/web/WebFrame.h"

#include <memory>
#include <string>
#include <vector>

class UIWebView;

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(UIWebView*, const URLRequest&, UIWebViewNavigationType)
    {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView*) {}
    virtual void webViewDidFinishLoad(UIWebView*) {}
    virtual void webViewDidFailLoadWithError(UIWebView*, const NSError&) {}
};

class UIWebView : public WebContentView, private WebFrame::Client {
public:
    // The key path under which the page's script context is reached.
    static constexpr const char* kScriptContextKeyPath = "documentView.webView.mainFrame.javaScriptContext";

    // Creation and lifetime
    explicit UIWebView(CGRect frame = {});
    ~UIWebView() override;
    UIWebView(const UIWebView&) = delete;
    UIWebView& operator=(const UIWebView&) = delete;
    // The longest a page's script may run before it is stopped, for every web view of the process;
    // takes effect only before the first web view is made (returns whether it did). Default 10 s.
    static bool setScriptTimeLimit(double seconds);

    // Delegate and settings
    std::weak_ptr<UIWebViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }

    // The request of the page shown; while the first page is still on its way, that page's request.
    URLRequest request() const { return frame().request(); }

    // Scripts
    // The page's script context for kScriptContextKeyPath, null for any other key path or before
    // the first page.
    std::shared_ptr<ScriptContext> valueForKeyPath(const std::string& keyPath) const;
    // Runs script text in the page and waits for its result as text ("" for undefined and failures).
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script)
    {
        return frame().stringByEvaluatingJavaScriptFromString(script);
    }

private:
    bool shouldStartLoad(const URLRequest& request, UIWebViewNavigationType type) override;
    void didStartLoad() override;
    void didFinishLoad() override;
    void didFailLoad(const NSError& error, bool afterCommit) override;
    void runScriptDialog(const std::string& kind, const std::string& text, std::function<void(bool)> answer) override;
    // The screen whose view holds this one, if any.
    UIViewController* enclosingViewController() const;

    std::weak_ptr<UIWebViewDelegate> delegate_;
    bool scalesPageToFit_ = false;
};
