#pragma once

// One side of a chat in tests against a real XMPP server: an XmppTransport with a recording delegate,
// and log-in and log-out that run the main loop until the transport answers (with a time-out).

#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"

#include "support/MainLoop.h"
#include "support/RecordingTransportDelegate.h"

#include <atomic>
#include <chrono>
#include <functional>

// Prosody is a process of its own: while CI runs the suites side by side, and under the sanitizers,
// its answers have taken well over the usual ten seconds. The wait still ends as soon as it holds.
inline bool waitForServer(const std::function<bool()>& condition)
{
    return spinUntil(condition, std::chrono::seconds(60));
}

// Unhooks the delegate before either goes.
struct XmppParty {
    explicit XmppParty(const std::string& host) : transport(std::make_shared<XmppTransport>(host, ProsodyServer::kDomain))
    {
        transport->setDelegate(&delegate);
    }
    ~XmppParty() { transport->setDelegate(nullptr); }

    std::optional<ImError> login(const std::string& account, const std::string& password)
    {
        auto result = std::make_shared<std::optional<std::optional<ImError>>>();
        auto mutex = std::make_shared<std::mutex>();
        transport->login(account, password, [result, mutex](std::optional<ImError> error) {
            std::lock_guard lock(*mutex);
            *result = error;
        });
        bool answered = waitForServer([&] {
            std::lock_guard lock(*mutex);
            return result->has_value();
        });
        if (!answered)
            return ImError{-1, "no answer"};
        return **result;
    }

    void logout()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        transport->logout(false, [done](std::optional<ImError>) { *done = true; });
        waitForServer([&] { return done->load(); });
    }

    RecordingTransportDelegate delegate;
    std::shared_ptr<XmppTransport> transport;
};
