#pragma once

// HTTP client over libcurl. One client per request, as the app uses it: create(), setTimeout(), get().
// Transfers run on a shared worker thread (many at once), never blocking the main thread; the
// callbacks always run on the main queue. Releasing the client before the reply is harmless: the
// transfer completes (or is cancelled) and calls back without touching the released client.
//
// get() form-encodes the parameters into the query, keys sorted; the reply must be a JSON object or
// array. Statuses outside 200-299, bodies that don't decode and bare JSON scalars are failures; an
// empty body is a success with a nil reply. Cookies come from and go to HttpCookieStorage::shared(), on every redirect hop too.
//
// Ownership: the caller holds the client; each transfer holds what it needs and the caller's
// callbacks until they have run (or the client cancels them). Use a client from the main thread.

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpError {
    // Negative codes are transport errors, Foundation's where it has one (-1000 a bad URL, -1001 a
    // time-out, -1002 an unsupported scheme, -1003 an unknown host, -1004 no connection, -1007 too
    // many redirects, -1010 a redirect to another server, -1103 a body over the size limit), else
    // curl's code negated; positive codes are HTTP statuses; 3840 is a body that is not JSON.
    long code = 0;
    std::string text;
    std::string description() const;  // what printLog shows
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    using Success = std::function<void(const Value& reply)>;
    using Failure = std::function<void(const HttpError& error)>;

    static std::shared_ptr<HttpClient> create();
    void setTimeout(double seconds);  // default 60; for the whole transfer; not positive: ignored
    double timeout() const;

    // GET url?query, accepting application/json. `parameters` is a dictionary (nil for none): its
    // pairs, keys sorted, key and value percent-encoded (a value that is not a string as its
    // description()), joined with '&' and appended with '?' or '&', before any fragment.
    void get(const std::string& url, const Value& parameters, Success success, Failure failure);

    // The raw form used by the web view and the image loader: any method, body and headers; the
    // callback gets the status, the final URL after redirects, headers and body, or an error. Any
    // status is a response here, not an error.
    struct Response {
        long status = 0;
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
        std::string body;
        // A redirect that was not followed: its target, resolved against `url`; else empty.
        std::string location;

        // The first header of that name, case-insensitively; empty when there is none.
        std::string header(std::string_view name) const;
    };
    using Completion = std::function<void(const Response* response, const HttpError* error)>;
    // What a reply carries decides how large its body may be: a longer body (as received, after
    // decompression) fails the transfer with -1103, Foundation's "resource exceeds maximum size",
    // instead of taking the app's memory.
    enum class BodyKind { Page, ApiReply, Image };
    static size_t maximumBodySize(BodyKind kind);

    struct Request {
        std::string method = "GET";
        std::string url;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        // Followed only to the same scheme, host and port (another server fails the request with
        // -1010); GET after a 303, and after a 301 or 302 to a POST.
        bool followRedirects = true;
        BodyKind kind = BodyKind::Page;
    };
    void send(const Request& request, Completion completion);

    // Cancels the transfers of this client; their callbacks are not called.
    void cancel();

    // Transfers of the whole process that are in flight or whose callbacks have not run yet; the
    // `corvel` program waits for none before it shows the screen. Callable from any thread.
    static size_t transfersInFlight();

    // Releasing the client neither cancels its transfers nor stops their callbacks.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    HttpClient();
    struct Impl;
    std::shared_ptr<Impl> impl_;
};
