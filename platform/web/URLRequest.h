#pragma once

// URLRequest is what a web view is asked to load, Foundation's NSURLRequest: the address, the HTTP
// method, the body and the header fields. A plain value.

#include <string>
#include <utility>
#include <vector>

struct URLRequest {
    std::string url;  // absolute text
    std::string method = "GET";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    URLRequest() = default;
    explicit URLRequest(std::string address) : url(std::move(address)) {}

    bool operator==(const URLRequest&) const = default;
};
