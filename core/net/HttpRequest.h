#pragma once

// The two request operations of the app API client. Each request gets an HTTP client of its own with
// a 45-second time-out; the parameters go into the query of a GET (also for the POST form, which only
// logs differently). Callbacks run on the main queue; either may be empty.

#include "platform/net/HttpClient.h"

#include <string>

class HttpRequest {
public:
    static constexpr double timeout = 45.0;

    static void getWithUrl(const std::string& url, const Value& parameters, HttpClient::Success success,
                           HttpClient::Failure failure);
    static void postWithUrl(const std::string& url, const Value& parameters, HttpClient::Success success,
                            HttpClient::Failure failure);
    // A hook on the parameters of both forms: they arrive signed, so they pass unchanged.
    static Value beforeSend(const Value& parameters);

    HttpRequest() = delete;
};
