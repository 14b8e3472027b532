#pragma once

// The one handler of everything WeChat hands back through a return URL: every payment's end becomes
// the notification "WxPayEndNotification" (user info {"resultCode": the pay response's code}: the
// screen that started it stops saying it is starting one), and a successful one then also
// "WxPaySuccessNotification" (the page screen that started it then shows the order);
// share, login and card answers, and requests that WeChat starts, go to the delegate, which nothing
// sets yet.
//
// Ownership: one process-wide instance (sharedManager); the delegate is held weakly. Main thread:
// WeChatClient::handleReturnUrl calls it synchronously from the app's open-URL handling.

#include "platform/sdk/WeChatHandler.h"

#include <memory>

// What the delegate may hear; every operation is optional (does nothing unless overridden).
class SharelinkManagerDelegate {
public:
    virtual ~SharelinkManagerDelegate() = default;
    virtual void managerDidRecvMessageResponse(const WeChatShareResponse&) {}
    virtual void managerDidRecvAuthResponse(const WeChatLoginResponse&) {}
    virtual void managerDidRecvAddCardResponse(const WeChatAddCardResponse&) {}
    virtual void managerDidRecvGetMessageReq(const WeChatGetMessageRequest&) {}
    virtual void managerDidRecvShowMessageReq(const WeChatShowMessageRequest&) {}
    virtual void managerDidRecvLaunchFromWXReq(const WeChatLaunchRequest&) {}
};

class SharelinkManager : public WeChatHandler {
public:
    static SharelinkManager& sharedManager();
    SharelinkManager(const SharelinkManager&) = delete;
    SharelinkManager& operator=(const SharelinkManager&) = delete;

    std::weak_ptr<SharelinkManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SharelinkManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    // WeChatHandler
    void onResponse(const WeChatResponse& response) override;
    void onRequest(const WeChatRequest& request) override;

private:
    SharelinkManager() = default;
    ~SharelinkManager() override = default;

    std::weak_ptr<SharelinkManagerDelegate> delegate_;
};
