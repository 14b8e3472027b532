// corvel-service: the local travel service on 127.0.0.1, for `corvel` and for trying the app by hand.
//
//     corvel-service [--port N]     (default 8080; 0 picks a free port)
//
// Runs until interrupted (Ctrl-C) or terminated.

#include "service/LocalService.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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

    int received = 0;
    sigwait(&stopSignals, &received);
    service.stop();
    return 0;
}
