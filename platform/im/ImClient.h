#pragma once

// The instant-messaging client as the app sees it: one shared ImClient with its chat service.
//
// Behind it sits a service connection. In tests and in `corvel` that is ScriptedImService, an
// in-process stand-in that records every call and lets the caller decide logins, deliveries,
// failures and incoming messages. All callbacks to the app run on the main queue.
//
// This header is grown by the messaging work: registration and the forwarding of life-cycle events,
// then log-in, conversations and messages.

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

struct ImError {
    int code = 0;
    std::string description;
};

using ImCompletion = std::function<void(const ImError* error)>;  // error null on success

class ImChatService {
public:
    virtual ~ImChatService() = default;
    // Logs the current account off; with `unbindPushToken` the service forgets this device's push
    // token. The completion (may be empty) runs on the main queue.
    virtual void logoutAsync(bool unbindPushToken, ImCompletion completion) = 0;
};

class ImClient {
public:
    static ImClient& shared();
    virtual ~ImClient() = default;
    virtual ImChatService& chatService() = 0;
};
