#pragma once

// The instant-messaging client as the app sees it: one shared ImClient with its chat service.
//
// Behind it sits a service connection. In tests and in `corvel` that is ScriptedImService, an
// in-process stand-in that records every call and lets the caller decide logins, deliveries,
// failures and incoming messages. All callbacks to the app run on the main queue.
//
// The application delegate registers the client at launch and forwards the push token and the
// application's life-cycle events to it.

#include "platform/foundation/Value.h"
#include "platform/im/ImChatService.h"
#include "platform/sdk/PushRegistrationError.h"

#include <string>

class ImClient {
public:
    static ImClient& shared();
    virtual ~ImClient() = default;

    // Set-up
    // `appKey` is "organisation#application"; the service sends this app's pushes with the
    // certificate it holds under `apnsCertName`.
    virtual void registerAppKey(const std::string& appKey, const std::string& apnsCertName) = 0;
    virtual void forwardLaunch(const Value& launchOptions) = 0;
    virtual void forwardPushToken(const Data& token) = 0;
    virtual void forwardPushTokenError(const PushRegistrationError& error) = 0;

    // Application life cycle
    virtual void forwardEnterBackground() = 0;
    virtual void forwardEnterForeground() = 0;
    virtual void forwardTerminate() = 0;

    virtual ImChatService& chatService() = 0;
};
