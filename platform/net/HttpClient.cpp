/*
 * Builds JSON GET requests on top of send(), which hands each transfer to the shared worker and
 * keeps only a weak reference to it so cancel() can reach it later. get() wraps the caller's
 * callbacks in a completion that turns transport errors, bad statuses, undecodable or scalar JSON
 * into HttpError values with codes matching description()'s domains. Failed bodies are quoted only
 * as a short excerpt cut on a UTF-8 boundary.
 */
#include "platform/net/HttpClient.h"

#include "platform/foundation/Url.h"
#include "platform/net/HttpTransfer.h"
#include "platform/net/HttpWorker.h"

#include <algorithm>

namespace {

// How much of a failed reply's body an error text quotes.
constexpr size_t excerptLength = 200;

// Pairs come in the dictionary's own iteration order and are joined as key=value with '&'.
std::string formEncoded(const Value& parameters)
{
    std::string query;
    for (const auto& [key, value] : parameters.asDictionary()) {
        if (!query.empty())
            query += '&';
        const std::string text = value.isString() ? value.asString() : value.description();
        query += Url::percentEncode(key) + "=" +
                 Url::percentEncode(text);
    }
    return query;
}

// The query goes before the fragment, which never reaches the server.
std::string withQuery(const std::string& url, const std::string& query)
{
    if (query.empty())
        return url;
    size_t hash = url.find('#');
    std::string base = url.substr(0, hash);
    std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
    char separator = base.find('?') == std::string::npos ? '?' : '&';
    return base + separator + query + fragment;
}

// The start of a body, cut at a character boundary.
std::string excerpt(const std::string& body)
{
    if (body.size() <= excerptLength)
        return body;
    size_t end = excerptLength;
    // The loop steps back over UTF-8 continuation bytes (10xxxxxx), so the cut falls before a
    // character's lead byte rather than inside it.
    while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80)
        --end;
    return body.substr(0, end) + "...";
}

bool isBlank(const std::string& body)
{
    // An empty body also counts as blank and gives a success with an empty Value.
    return std::all_of(body.begin(), body.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

struct HttpClient::Impl {
    double timeout = 60;
    // Held weakly, so a finished transfer is released and its entry only expires.
    std::vector<std::weak_ptr<HttpTransfer>> transfers;
};

std::string HttpError::description() const
{
    // Negative codes belong to NSURLErrorDomain, 3840 to NSCocoaErrorDomain, and anything else is
    // an HTTP status.
    const char* domain = code < 0 ? "NSURLErrorDomain" : code == 3840 ? "NSCocoaErrorDomain" : "HttpStatusErrorDomain";
    return "Error Domain=" + std::string(domain) + " Code=" + std::to_string(code) + " \"" + text + "\"";
}

HttpClient::HttpClient()
    : impl_(std::make_shared<Impl>())
{
}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::create()
{
    // Uses plain new because the constructor is private and make_shared cannot reach it.
    return std::shared_ptr<HttpClient>(new HttpClient());
}

void HttpClient::setTimeout(double seconds)
{
    // A NaN also fails this test and is ignored.
    if (seconds > 0)
        impl_->timeout = seconds;
}

double HttpClient::timeout() const
{
    return impl_->timeout;
}

void HttpClient::get(const std::string& url, const Value& parameters, Success success, Failure failure)
{
    Request request;
    request.url = withQuery(url, formEncoded(parameters));
    request.headers = {{"Accept", "application/json"}};
    request.kind = BodyKind::ApiReply;
    // The completion captures only the callbacks, not the client, so it runs even after the client
    // is released.
    send(request, [success = std::move(success), failure = std::move(failure)](const Response* response,
                                                                                  const HttpError* error) {
        auto fail = [&failure](HttpError error) {
            if (failure)
                failure(error);
        };
        if (error)
            return fail(*error);
        // For example, a 404 fails with "Request failed with HTTP status 404: " followed by the
        // body's excerpt.
        if (response->status < 200 || response->status > 299)
            return fail({response->status, "Request failed with HTTP status " + std::to_string(response->status) +
                                               ": " + excerpt(response->body)});
        Value reply;
        if (!isBlank(response->body)) {
            std::string decodingError;
            reply = Value::fromJson(response->body, &decodingError);
            if (!decodingError.empty())
                return fail({3840, "The reply is not valid JSON (" + decodingError + "): " + excerpt(response->body)});
            // The phone's JSON reading refuses a bare number, text, boolean or null at the top.
            if (!reply.isArray() && !reply.isDictionary())
                return fail({3840, "JSON text did not start with array or object and option to allow fragments not "
                                   "set: " + excerpt(response->body)});
        }
        if (success)
            success(reply);
    });
}

// Generous for what the service sends (its largest pages and replies are a few hundred kilobytes,
// its pictures a few megabytes), small beside the app's memory.
size_t HttpClient::maximumBodySize(BodyKind kind)
{
    switch (kind) {
    case BodyKind::Page:
        return 8 * 1024 * 1024;
    case BodyKind::ApiReply:
        return 4 * 1024 * 1024;
    case BodyKind::Image:
        return 10 * 1024 * 1024;
    }
    // Reached only by a value outside the enum, which gets a limit of 0.
    return 0;
}

void HttpClient::send(const Request& request, Completion completion)
{
    auto transfer = std::make_shared<HttpTransfer>(request, impl_->timeout, std::move(completion));
    // Expired entries are pruned on each send, so a client reused for many requests keeps a short
    // list.
    std::erase_if(impl_->transfers, [](const std::weak_ptr<HttpTransfer>& held) { return held.expired(); });
    impl_->transfers.push_back(transfer);
    HttpWorker::shared().start(std::move(transfer));
}

size_t HttpClient::transfersInFlight()
{
    return HttpTransfer::liveCount();
}

void HttpClient::cancel()
{
    for (const auto& held : impl_->transfers) {
        // Transfers that have already finished fail to lock and are skipped.
        if (auto transfer = held.lock()) {
            transfer->cancel();
            HttpWorker::shared().cancel(std::move(transfer));
        }
    }
    // Cleared so that a second cancel finds nothing to do.
    impl_->transfers.clear();
}
