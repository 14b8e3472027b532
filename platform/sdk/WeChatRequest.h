#pragma once

// What the app asks of WeChat (share, pay and login requests) and what WeChat asks of the app when it
// opens it (WeChatHandler::onRequest). The kind of request is the class, as on the phone.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class WeChatRequest {
public:
    virtual ~WeChatRequest() = default;
    // The whole request as a dictionary, for the call record and `corvel` ("kind" names the class).
    virtual Value description() const = 0;
};

// A web page to share: WeChat shows the message and opens webpageUrl when it is tapped.
struct WeChatWebPage {
    std::string webpageUrl;
};

// What a share shows: title, summary, a thumbnail picture (JPEG or PNG bytes, with its size in
// pixels; empty when there is none) and the shared page.
struct WeChatMediaMessage {
    std::string title;
    std::string description;
    Data thumbData;
    int thumbWidth = 0;
    int thumbHeight = 0;
    WeChatWebPage mediaObject;
};

// Where a share goes.
enum WeChatScene : int32_t {
    WeChatSceneSession = 0,   // a chat with a friend
    WeChatSceneTimeline = 1,  // the timeline
};

// A share: plain text (textOnly) or a media message, to a chat or the timeline.
class WeChatShareRequest : public WeChatRequest {
public:
    bool textOnly = false;
    std::string text;
    WeChatMediaMessage message;
    int32_t scene = WeChatSceneSession;

    Value description() const override;
};

// A payment prepared by the service: WeChat asks the user to pay it.
class WeChatPayRequest : public WeChatRequest {
public:
    std::string partner;
    std::string prepay;
    std::string packageValue;
    std::string nonce;
    uint32_t timestamp = 0;
    std::string signature;

    Value description() const override;
};

// A login (authorisation) with WeChat.
class WeChatLoginRequest : public WeChatRequest {
public:
    std::string scope;
    std::string state;
    std::string appId;

    Value description() const override;
};

// Requests WeChat starts itself: it wants content from the app, shows content of the app's, or
// simply opened the app.
class WeChatGetMessageRequest : public WeChatRequest {
public:
    Value description() const override { return Value::dictionary({{"kind", "getMessage"}}); }
};

class WeChatShowMessageRequest : public WeChatRequest {
public:
    Value description() const override { return Value::dictionary({{"kind", "showMessage"}}); }
};

class WeChatLaunchRequest : public WeChatRequest {
public:
    Value description() const override { return Value::dictionary({{"kind", "launch"}}); }
};
