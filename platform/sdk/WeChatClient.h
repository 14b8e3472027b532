#pragma once

// The WeChat app as this app sees it: registration of the app's identifier, whether WeChat is
// installed, and the return URLs through which WeChat comes back to the app.
//
// Return URLs have the registered identifier as scheme and one of three hosts; "ret" is the result
// code (0 success), and every form needs it:
//   <appId>://pay/?returnKey=<text>&ret=<code>          a payment's end    -> WeChatPayResponse
//   <appId>://platformId=wechat/?ret=<code>             a share's end      -> WeChatShareResponse
//   <appId>://oauth/?code=<code>&state=<text>&ret=<code> a login's end     -> WeChatLoginResponse
// Scheme and host are compared ignoring case. Any other URL (another scheme or host, a missing or
// non-numeric "ret", text that is not a URL) is not WeChat's: it is recorded, the handler hears
// nothing and handleReturnUrl answers false.
//
// This is a stand-in: it records every call for tests and `corvel`, who also decide whether WeChat
// is installed (it is, by default) and feed return URLs in. Requests are recorded whole, as
// "sendRequest" / "sendLoginRequest" calls with the request's description (thumbnail bytes
// included), and the last share and pay requests are kept to be read back; payReturnUrl makes the
// URL through which WeChat would end the last payment.
//
// Ownership: one process-wide instance. Safe to call from any thread; the handler runs on the
// caller's thread.

#include "platform/sdk/CallRecorder.h"
#include "platform/sdk/WeChatHandler.h"
#include "platform/sdk/WeChatRequest.h"

#include <memory>
#include <mutex>
#include <string>

class UIViewController;

class WeChatClient {
public:
    static WeChatClient& shared();
    WeChatClient(const WeChatClient&) = delete;
    WeChatClient& operator=(const WeChatClient&) = delete;

    void registerAppId(const std::string& appId);
    std::string appId() const;  // empty until registered
    bool isInstalled() const;

    // Hands the response carried by `url` to `handler` (may be null) before it returns; answers
    // whether the URL was a WeChat return URL.
    bool handleReturnUrl(const std::string& url, WeChatHandler* handler);

    // Hands a share or pay request to WeChat; answers whether it went (WeChat installed and the app
    // registered).
    bool sendRequest(const WeChatRequest& request);
    // A login request shown over `viewController`; its answer comes back through a return URL to the
    // handler the app gives there (`handler` is only kept for the record).
    bool sendLoginRequest(const WeChatLoginRequest& request, UIViewController* viewController,
                          WeChatHandler* handler);

    // Tests and `corvel`
    void setInstalled(bool installed);
    // The last share / pay request sent; null before the first (and after reset()).
    std::shared_ptr<const WeChatShareRequest> lastShareRequest() const;
    std::shared_ptr<const WeChatPayRequest> lastPayRequest() const;
    // The return URL that ends the last pay request with `resultCode` (0 paid, -2 cancelled by the
    // user); empty when no payment was asked for.
    std::string payReturnUrl(int resultCode) const;
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    void reset();

private:
    WeChatClient() = default;

    CallRecorder recorder_;
    mutable std::mutex mutex_;
    std::string appId_;
    bool installed_ = true;
    std::shared_ptr<const WeChatShareRequest> lastShare_;
    std::shared_ptr<const WeChatPayRequest> lastPay_;
};
