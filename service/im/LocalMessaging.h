#pragma once

// LocalMessaging is the messaging half of the local travel service as `corvel` starts it: Prosody
// (ProsodyServer) in a folder of its own with the concierge's account and the accounts the service's
// login page hands over to travellers, and the concierge logged in to it (XmppConcierge).
//
// Ownership: owns the server and the concierge; destroying it logs the concierge out and stops
// prosody. Threads: use from one thread (the main thread in `corvel`).

#include "service/im/ProsodyServer.h"
#include "service/im/XmppConcierge.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LocalMessaging {
public:
    // The password of the concierge's account on the local server.
    static constexpr const char* kConciergePassword = "corvel";

    // The messaging accounts (account, password) of the travellers the login page
    // (service/web/User/login.html) knows.
    static std::vector<std::pair<std::string, std::string>> travellerAccounts();

    explicit LocalMessaging(std::string folder);
    ~LocalMessaging();
    LocalMessaging(const LocalMessaging&) = delete;
    LocalMessaging& operator=(const LocalMessaging&) = delete;

    // Starts prosody with the accounts (created only when missing, beside the start) and logs the
    // concierge in, each wait bounded; what went wrong, or nothing.
    std::optional<std::string> start();

    // "127.0.0.1:<port>" of the server (its port is chosen by start(), even one that failed).
    std::string host() const { return server_.host(); }
    ProsodyServer& server() { return server_; }
    // The concierge once start() has logged it in; null before or after a failed start. Shared with
    // the console, it must still go before this object.
    std::shared_ptr<XmppConcierge> concierge() const { return concierge_; }

private:
    ProsodyServer server_;
    std::shared_ptr<XmppConcierge> concierge_;
};
