#pragma once

// A web site that is not the service's: a local HTTP server on a free port of 127.0.0.1 that answers
// every GET with a small page titled "Other site" and keeps what it was asked (path and query as
// they came), for tests of what the app lets another site see.

#include "platform/net/LocalServer.h"

#include <mutex>
#include <string>
#include <vector>

class OtherSite {
public:
    // Listens on `address`: "127.0.0.1", or "::1" for a site of an IPv6 host.
    explicit OtherSite(const std::string& address = "127.0.0.1")
    {
        local_.server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(mutex_);
                targets_.push_back(request.target);
            }
            response.set_content("<html><head><title>Other site</title></head><body></body></html>", "text/html");
        });
        local_.start(1, address);
    }

    // "http://127.0.0.1:<port>" (or "http://[::1]:<port>") followed by `path`.
    std::string url(const std::string& path) const { return local_.url(path); }

    // The path and query of every request so far, in order (the start-up's own request left out).
    std::vector<std::string> targets() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> asked;
        for (const std::string& target : targets_) {
            if (target != "/warm-up")
                asked.push_back(target);
        }
        return asked;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> targets_;
    LocalServer local_;  // stops first: its handlers use the fields above
};
