#pragma once

// Receives what WeChat hands back through a return URL: the answers to the app's requests, and the
// requests WeChat starts itself. WeChatClient::handleReturnUrl calls it synchronously, on the
// caller's thread.

#include "platform/sdk/WeChatRequest.h"
#include "platform/sdk/WeChatResponse.h"

class WeChatHandler {
public:
    virtual ~WeChatHandler() = default;
    virtual void onResponse(const WeChatResponse& response) = 0;
    virtual void onRequest(const WeChatRequest&) {}
};
