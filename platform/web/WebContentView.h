#pragma once

// WebContentView is what the two web views (UIWebView and WKWebView) share: a view over one
// WebFrame, the engine that loads pages and runs their scripts on its own script thread, and what a
// person sees of the page and does with it. Each web view adds its own delegates and script road on
// top and is the frame's client.
//
// Ownership and thread as for every view: main thread; the view owns its frame, whose destruction
// stops the script thread.

#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"
#include "platform/web/URLRequest.h"
#include "platform/web/WebFrame.h"

#include <memory>
#include <string>
#include <vector>

class WebContentView : public UIView {
public:
    ~WebContentView() override;
    WebContentView(const WebContentView&) = delete;
    WebContentView& operator=(const WebContentView&) = delete;

    UIScrollView* scrollView() const { return scrollView_.get(); }

    // Loading (asynchronous: the delegate is asked on a later turn of the main loop)
    void loadRequest(const URLRequest& request) { frame_->loadRequest(request); }
    void loadHTMLString(const std::string& html, const std::string& baseURL) { frame_->loadHTMLString(html, baseURL); }
    void reload() { frame_->reload(); }
    void stopLoading() { frame_->stopLoading(); }
    bool isLoading() const { return frame_->isLoading(); }

    // History
    bool canGoBack() const { return frame_->canGoBack(); }
    bool canGoForward() const { return frame_->canGoForward(); }
    void goBack() { frame_->goBack(); }
    void goForward() { frame_->goForward(); }

    // The page shown, and what a person does with it
    std::string title() const { return frame_->title(); }
    std::vector<WebVisibleItem> visibleItems() const { return frame_->visibleItems(); }
    // Taps the link or button with this id, else the first with this label; false when none.
    bool tapElement(const std::string& idOrLabel) { return frame_->tap(idOrLabel); }
    // Types into the input with this id, replacing its value; false when none.
    bool typeText(const std::string& id, const std::string& text) { return frame_->typeText(id, text); }
    // Waits (3 seconds at the most) until the script work posted so far, a tap's handlers for
    // instance, has run, so that what it started has reached the main queue; no longer once the
    // page waits for the person to answer one of its dialogs.
    void waitForPostedScripts() { frame_->waitForPostedScripts(); }
    bool isWaitingForPerson() const { return frame_->isWaitingForPerson(); }
    const std::vector<std::string>& alerts() const { return frame_->alerts(); }
    const std::vector<std::string>& consoleMessages() const { return frame_->consoleMessages(); }

    // Text tree: the title and what a person sees of the page, on one line.
    std::string seenText() const override;
    bool seenIncludesSubviews() const override { return false; }

protected:
    // Becomes the frame's client; the subclass's destructor must clear it (setClient(nullptr)).
    WebContentView(CGRect frame, WebFrame::Client* client);
    WebFrame& frame() const { return *frame_; }

private:
    std::shared_ptr<WebFrame> frame_;
    std::shared_ptr<UIScrollView> scrollView_;
};
