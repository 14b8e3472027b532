#pragma once

// The error domains and codes with which a web view reports failed loads (NSError).

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* WebKitErrorDomain = "WebKitErrorDomain";

enum : long {
    // A newer load, or stopLoading, cancelled the load.
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorHTTPTooManyRedirects = -1007,
    // The delegate refused a navigation ("frame load interrupted").
    WebKitErrorFrameLoadInterruptedByPolicyChange = 102,
};
