// corvel-service: the local travel service on 127.0.0.1, for `corvel` and for trying the app by hand.
//
//     corvel-service [--port N]     (default 8080; 0 picks a free port)
//
// It also starts the local messaging server (Prosody, on a free port of 127.0.0.1) with the concierge
// account, a traveller's and those the login page hands over, and prints how to reach them, so that a
// person can chat as either with any XMPP client, or point `corvel --im-host` at it. Without prosody
// installed it says so and serves the rest.
//
// Runs until interrupted (Ctrl-C) or terminated.

#include "service/LocalService.h"
#include "service/im/LocalMessaging.h"
#include "service/im/ProsodyServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>

namespace {

constexpr const char* kTraveller = "traveller";
constexpr const char* kMessagingPassword = "corvel";

bool parsePort(int argc, char** argv, int& port)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") != 0 || i + 1 >= argc)
            return false;
        char* end = nullptr;
        long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || value < 0 || value > 65535)
            return false;
        port = int(value);
    }
    return true;
}

// The local messaging server in a folder of its own under the temporary folder; nothing on success,
// else why not.
std::optional<std::string> startMessaging(ProsodyServer& prosody)
{
    std::vector<ProsodyServer::Account> accounts{{ProsodyServer::kConciergeAccount, kMessagingPassword},
                                                 {kTraveller, kMessagingPassword}};
    // The accounts the login page hands over, for an app pointed here with --im-host.
    for (const auto& account : LocalMessaging::travellerAccounts())
        accounts.push_back(account);
    return prosody.startWithAccounts(accounts);
}

} // namespace

int main(int argc, char** argv)
{
    int port = 8080;
    if (!parsePort(argc, argv, port)) {
        std::fprintf(stderr, "usage: corvel-service [--port N]\n");
        return 2;
    }

    // Block the stop signals before any server thread starts, so that only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LocalService service;
    if (!service.start(port)) {
        std::fprintf(stderr, "corvel-service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("corvel-service listening on %s\n", service.webHost().c_str());
    std::fflush(stdout);

    std::string messagingFolder =
        std::filesystem::temp_directory_path() / ("corvel-messaging-" + std::to_string(getpid()));
    ProsodyServer prosody(messagingFolder);
    if (auto error = startMessaging(prosody)) {
        std::printf("no local messaging server: %s\n", error->c_str());
    } else {
        std::printf("messaging (XMPP) on %s, no TLS: accounts %s@%s and %s@%s, password \"%s\"\n",
                    prosody.host().c_str(), ProsodyServer::kConciergeAccount, ProsodyServer::kDomain, kTraveller,
                    ProsodyServer::kDomain, kMessagingPassword);
    }
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    prosody.stop();
    std::error_code ignored;
    std::filesystem::remove_all(messagingFolder, ignored);
    return 0;
}
