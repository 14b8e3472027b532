#pragma once

// HTTP client over libcurl. One client per request, as the app uses it: create(), setTimeout(), get().
// Transfers run on a shared worker thread (many at once), never blocking the main thread; the
// callbacks always run on the main queue. Releasing the client before the reply is harmless: the
// transfer completes (or is cancelled) and calls back without touching the released client.
//
// get() form-encodes the parameters into the query, keys sorted; the reply must be JSON. Statuses
// outside 200-299 and bodies that don't decode are failures; an empty body is a success with a nil
// reply. Cookies come from and go to the shared CookieStore.

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

struct HttpError {
    // Negative codes are transport errors (curl's code negated, -1001 for a time-out as Foundation
    // says it); positive codes are HTTP statuses; 3840 is a body that is not JSON.
    long code = 0;
    std::string text;
    std::string description() const;  // what printLog shows
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    using Success = std::function<void(const Value& reply)>;
    using Failure = std::function<void(const HttpError& error)>;

    static std::shared_ptr<HttpClient> create();
    void setTimeout(double seconds);  // default 60
    double timeout() const;

    // GET url?query. `parameters` is a dictionary (nil for none).
    void get(const std::string& url, const Value& parameters, Success success, Failure failure);

    // The raw form used by the web view and the image loader: any method, body and headers; the
    // callback gets the status, the final URL after redirects, headers and body, or an error.
    struct Response {
        long status = 0;
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    using Completion = std::function<void(const Response* response, const HttpError* error)>;
    struct Request {
        std::string method = "GET";
        std::string url;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        bool followRedirects = true;
    };
    void send(const Request& request, Completion completion);

    // Cancels the transfers of this client; their callbacks are not called.
    void cancel();

    ~HttpClient();

private:
    HttpClient();
    struct Impl;
    std::shared_ptr<Impl> impl_;
};
