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
    // `address` is the loopback address to listen on: "127.0.0.1", or "::1" for IPv6.
    void start(size_t requestsPerConnection = 1, const std::string& address = "127.0.0.1")
    {
        server.set_keep_alive_max_count(requestsPerConnection);
        if (address.find(':') != std::string::npos)
            server.set_address_family(AF_INET6);
        host_ = address.find(':') != std::string::npos ? "[" + address + "]" : address;
        port_ = server.bind_to_any_port(address);
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // stop() only reaches a server that has started listening.
        while (!server.is_running())
            std::this_thread::yield();
        // cpp-httplib builds some state on its first request, with no synchronization that
        // ThreadSanitizer can see (the library is not built with it). Made here, before requests
        // arrive on several threads at once, it is ordered before all of them.
        httplib::Client(address, port_).Get("/warm-up");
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
    std::string url(const std::string& path) const { return "http://" + host_ + ":" + std::to_string(port_) + path; }

    httplib::Server server;

private:
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    std::thread thread_;
};
