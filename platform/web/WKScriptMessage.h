#pragma once

// What a page posts to the app through window.webkit.messageHandlers.<name>.postMessage(body):
// the handler's name, the body converted as script values are (ScriptContext), and the frame that
// posted it with the address of its page. A plain value, handed to the handler on the main thread.

#include "platform/foundation/Value.h"
#include "platform/web/URLRequest.h"

#include <string>
#include <utility>

class WKWebView;

// The frame a message or a dialog comes from. There are no subframes: always the main frame.
struct WKFrameInfo {
    bool mainFrame = true;
    URLRequest request;
};

class WKScriptMessage {
public:
    WKScriptMessage(std::string name, Value body, WKFrameInfo frameInfo, WKWebView* webView)
        : name_(std::move(name)), body_(std::move(body)), frameInfo_(std::move(frameInfo)), webView_(webView)
    {
    }

    const std::string& name() const { return name_; }
    const Value& body() const { return body_; }
    const WKFrameInfo& frameInfo() const { return frameInfo_; }
    // The web view of the page; valid for the duration of the handler's call.
    WKWebView* webView() const { return webView_; }

private:
    std::string name_;
    Value body_;
    WKFrameInfo frameInfo_;
    WKWebView* webView_;
};
