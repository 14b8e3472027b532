#pragma once

// The instant-messaging client as the app sees it: one shared ImClient with its chat service, over
// a transport to the messaging server. The process chooses the shared client's transport once, before
// the first use (useTransport: `corvel` gives it an XmppTransport to its messaging server); left
// unchosen, it is the in-process scripted server (ScriptedImTransport::shared()) that tests drive. A
// client for another transport is made with the constructor.
//
// The application delegate registers the client at launch and forwards the push token and the
// application's life-cycle events to it; the client hands them to its transport.
//
// Ownership: the shared client lives as long as the process; a client owns its chat service and
// shares its transport. Threads: callable from any thread; callbacks to the app run on the main
// queue. Destroy a client on the main thread.

#include "platform/foundation/Value.h"
#include "platform/im/ImChatService.h"
#include "platform/im/ImTransport.h"
#include "platform/sdk/PushRegistrationError.h"

#include <memory>
#include <string>

class ImClient {
public:
    static ImClient& shared();
    // The transport of shared(), before its first use; false (nothing changed) once shared() exists.
    static bool useTransport(std::shared_ptr<ImTransport> transport);
    explicit ImClient(std::shared_ptr<ImTransport> transport);
    ImClient(const ImClient&) = delete;
    ImClient& operator=(const ImClient&) = delete;

    // Set-up
    // `appKey` is "organisation#application"; the server sends this app's pushes with the
    // certificate it holds under `apnsCertName`.
    void registerAppKey(const std::string& appKey, const std::string& apnsCertName);
    void forwardLaunch(const Value& launchOptions);
    void forwardPushToken(const Data& token);
    void forwardPushTokenError(const PushRegistrationError& error);

    // Application life cycle
    void forwardEnterBackground();
    void forwardEnterForeground();
    void forwardTerminate();

    ImChatService& chatService() { return chatService_; }

    // Logged out with no listeners, and the transport reset; for tests.
    void reset();

private:
    std::shared_ptr<ImTransport> transport_;
    ImChatService chatService_;
};
