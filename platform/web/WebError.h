#pragma once

// WebError is why a web view's load failed, Foundation's NSError as the web view reports it: a domain,
// a code and a text. Transport failures carry the HTTP client's code in NSURLErrorDomain.

#include <string>

struct WebError {
    // A newer load, or stopLoading, cancelled the load.
    static constexpr long kCancelled = -999;
    // The delegate refused a navigation ("frame load interrupted").
    static constexpr long kFrameLoadInterrupted = 102;
    static constexpr long kBadURL = -1000;
    static constexpr long kTooManyRedirects = -1007;

    std::string domain;  // "NSURLErrorDomain" or "WebKitErrorDomain"
    long code = 0;
    std::string text;

    std::string description() const { return domain + " " + std::to_string(code) + " \"" + text + "\""; }
};
