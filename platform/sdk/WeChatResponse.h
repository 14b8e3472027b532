#pragma once

// What WeChat answers when it returns to the app. The kind of answer is the class, as the app tells
// them apart by kind; resultCode 0 means success (for a payment: paid), other codes are failures or
// cancellations.

#include <string>

class WeChatResponse {
public:
    virtual ~WeChatResponse() = default;
    int resultCode = 0;
};

// The end of a payment started with a pay request.
class WeChatPayResponse : public WeChatResponse {
public:
    std::string returnKey;
};

// The end of a share request (a link sent to a chat or the timeline).
class WeChatShareResponse : public WeChatResponse {
};

// The end of a login (authorisation) request.
class WeChatLoginResponse : public WeChatResponse {
public:
    std::string code;
    std::string state;
};

// The end of a request to add cards to the WeChat card wallet.
class WeChatAddCardResponse : public WeChatResponse {
};
