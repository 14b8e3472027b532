#pragma once

// Receives what WeChat hands back through a return URL; WeChatClient::handleReturnUrl calls it
// synchronously, on the caller's thread. Requests that WeChat starts itself come with later work.

#include "platform/sdk/WeChatResponse.h"

class WeChatHandler {
public:
    virtual ~WeChatHandler() = default;
    virtual void onResponse(const WeChatResponse& response) = 0;
};
