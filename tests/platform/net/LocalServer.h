#pragma once

// A cpp-httplib server on 127.0.0.1 and a free port, serving on a thread of its own for the length
// of one test. Install the handlers on `server`, then start() it.

#include <httplib.h>

#include <string>
#include <thread>

class LocalServer {
public:
    LocalServer() = default;

    // One request per connection unless told otherwise: an idle kept-alive connection holds a
    // server thread, and stop() waits for it to time out. A connection kept alive for more requests
    // is closed by the last of them.
    void start(size_t requestsPerConnection = 1)
    {
        server.set_keep_alive_max_count(requestsPerConnection);
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() only reaches a server that has started listening.
        while (!server.is_running())
            std::this_thread::yield();
        // cpp-httplib builds some state on its first request, with no synchronization that
        // ThreadSanitizer can see (the library is not built with it). Made here, before requests
        // arrive on several threads at once, it is ordered before all of them.
        httplib::Client("127.0.0.1", port_).Get("/warm-up");
    }

    ~LocalServer()
    {
        if (!thread_.joinable())
            return;
        server.stop();
        thread_.join();
    }

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
};
