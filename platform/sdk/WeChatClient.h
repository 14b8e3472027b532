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
// is installed (it is, by default) and feed return URLs in. Share, pay and login requests come with
// later work.
//
// Ownership: one process-wide instance. Safe to call from any thread; the handler runs on the
// caller's thread.

#include "platform/sdk/CallRecorder.h"
#include "platform/sdk/WeChatHandler.h"

#include <mutex>
#include <string>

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

    // Tests and `corvel`
    void setInstalled(bool installed);
    std::vector<RecordedCall> calls() const { return recorder_.calls(); }
    void reset();

private:
    WeChatClient() = default;

    CallRecorder recorder_;
    mutable std::mutex mutex_;
    std::string appId_;
    bool installed_ = true;
};
