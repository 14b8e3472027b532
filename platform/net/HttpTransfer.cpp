/*
 * Carries one HTTP request through libcurl, one hop per URL, from validation to the hand-over of
 * its outcome. beginHop() checks the request, prepares a reused easy handle with the time left,
 * the method, the headers and the stored cookies, then returns it to the driver. While the hop
 * runs, receiveHeader() and receiveBody() fill response_. finishHop() turns curl's result into
 * error_ or a status, stores cookies, and lets prepareRedirect() rewrite request_ and url_ so that
 * the next beginHop() goes to the target. The outcome waits in response_ or error_ until deliver()
 * passes it to the completion, and completionMutex_ ensures that cancel() and deliver() never both
 * get the completion.
 */
#include "platform/net/HttpTransfer.h"
#include "platform/foundation/AsciiText.h"

#include "platform/foundation/HttpCookieStorage.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace {

// Transfers made and not yet destroyed, whichever thread holds them.
std::atomic<size_t> liveTransfers{0};

// Foundation follows at most this many redirects before giving up.
constexpr int maximumRedirects = 16;

// Both ends are stripped, so the "\r\n" that curl leaves on each header line goes too; the cast
// avoids passing a negative char to isspace.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool isWebScheme(const Url& url)
{
    return url.scheme() == "http" || url.scheme() == "https";
}

// A method is an HTTP token; anything else would rewrite the request line.
bool isMethod(std::string_view method)
{
    return !method.empty() && std::all_of(method.begin(), method.end(), [](unsigned char c) {
        // An empty method is refused.
        return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
    });
}

bool isRedirect(long status)
{
    // 304 and other 3xx codes are not listed, so such a response is final.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpError transportError(CURLcode result, const char* detail)
{
    // `detail` is the transfer's error buffer, which is empty when curl wrote nothing; the generic
    // text for the code is used then.
    std::string text = detail[0] ? detail : curl_easy_strerror(result);
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return {-1001, "The request timed out. (" + text + ")"};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {-1003, "A server with the specified hostname could not be found. (" + text + ")"};
    case CURLE_COULDNT_CONNECT:
        return {-1004, "Could not connect to the server. (" + text + ")"};
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {-1002, "unsupported URL (" + text + ")"};
    case CURLE_URL_MALFORMAT:
        return {-1000, "bad URL (" + text + ")"};
    default:
        // Any other curl code n becomes -n.
        return {-long(result), text};
    }
}

}  // namespace

// The deadline is fixed once for the whole request, so all of its redirect hops share one time
// budget.
HttpTransfer::HttpTransfer(HttpClient::Request request, double timeoutSeconds, HttpClient::Completion completion)
    : request_(std::move(request))
    , url_(Url::parse(request_.url))
    , deadline_(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds)))
    , maximumBody_(HttpClient::maximumBodySize(request_.kind))
    , completion_(std::move(completion))
{
    ++liveTransfers;
}

HttpTransfer::~HttpTransfer()
{
    --liveTransfers;
    if (easy_)
        curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
}

size_t HttpTransfer::liveCount()
{
    return liveTransfers;
}

CURL* HttpTransfer::beginHop()
{
    if (!url_)
        return fail(-1000, "bad URL: " + request_.url);
    if (!isWebScheme(*url_))
        return fail(-1002, "unsupported URL: " + url_->absoluteString());
    if (!isMethod(request_.method))
        return fail(-1000, "bad HTTP method: " + request_.method);
    // For example, with a 30 s timeout and a first hop that took 12 s, the second hop gets 18000
    // ms.
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (remaining.count() <= 0)
        return fail(-1001, "The request timed out.");

    // The previous hop's handle is reused, with the options set for that hop cleared.
    if (easy_)
        curl_easy_reset(easy_);
    else
        easy_ = curl_easy_init();
    if (!easy_)
        return fail(-1, "out of memory");
    // Clearing these keeps the headers, body or error text of a redirect response out of the next
    // hop.
    response_ = {};
    bodyTooLarge_ = false;
    errorText_[0] = 0;

    curl_easy_setopt(easy_, CURLOPT_URL, url_->absoluteString().c_str());
    // FOLLOWLOCATION is never set, so curl does not follow redirects itself; finishHop() handles
    // them hop by hop.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, long(remaining.count()));
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
    // An empty string accepts every encoding curl can decode, so receiveBody() counts decoded
    // bytes against the limit.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    // A length announced beyond the limit is refused before the body comes; one not announced is
    // counted as it arrives (receiveBody).
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maximumBody_));
    applyMethod();
    applyHeaders();
    return easy_;
}

CURL* HttpTransfer::fail(long code, std::string text)
{
    error_ = HttpError{code, std::move(text)};
    return nullptr;
}

void HttpTransfer::applyMethod()
{
    const std::string& method = request_.method;
    // GET and HEAD never send a body. POST always sends one, even an empty one. Other methods send
    // one only when it is non-empty: DELETE with body "x" gets both a custom request line and the
    // body.
    if (method == "GET") {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (method == "HEAD") {
        curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        return;
    }
    if (method != "POST")
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || !request_.body.empty()) {
        // request_.body must stay unchanged until the hop ends; prepareRedirect() clears it only
        // after the hop has finished.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request_.body.size()));
    }
}

void HttpTransfer::applyHeaders()
{
    // The previous hop's list is freed here or in the destructor. It must live until then because
    // the handle keeps pointing at it.
    curl_slist_free_all(headerList_);
    headerList_ = nullptr;
    bool hasCookie = false;
    for (const auto& [name, value] : request_.headers) {
        // A line break would smuggle in headers of the caller's choosing.
        if (name.empty() || (name + value).find_first_of("\r\n") != std::string::npos)
            continue;
        // A caller's own Cookie header replaces the stored cookies rather than joining them.
        hasCookie = hasCookie || equalsIgnoringAsciiCase(name, "Cookie");
        // curl's way of writing a header with an empty value is "Name;".
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    if (!hasCookie) {
        // The lookup runs for each hop's URL, after storeCookies() has kept what the redirect
        // response set.
        std::string cookies = HttpCookie::requestHeader(HttpCookieStorage::shared().cookiesForURL(*url_));
        if (!cookies.empty())
            headerList_ = curl_slist_append(headerList_, ("Cookie: " + cookies).c_str());
    }
    // Bodies go out at once instead of waiting for a "100 Continue".
    headerList_ = curl_slist_append(headerList_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
}

// curl calls this once per line, including the blank line that ends the headers. That line has no
// colon and is ignored. Returning less than the full length would abort the transfer.
size_t HttpTransfer::receiveHeader(char* data, size_t size, size_t count, void* transfer)
{
    auto* self = static_cast<HttpTransfer*>(transfer);
    std::string_view line(data, size * count);
    auto& headers = self->response_.headers;
    if (line.starts_with("HTTP/")) {
        // A new status line (after a "100 Continue", say) starts the headers afresh.
        headers.clear();
    } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        // A continuation line with no header before it is dropped.
        if (!headers.empty())
            headers.back().second += " " + std::string(trimmed(line));
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        headers.emplace_back(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
}

size_t HttpTransfer::receiveBody(char* data, size_t size, size_t count, void* transfer)
{
    auto* self = static_cast<HttpTransfer*>(transfer);
    std::string& body = self->response_.body;
    // Comparing against the room left cannot overflow. body.size() never exceeds the limit, so the
    // subtraction cannot underflow. With a limit of 100, a body of 90 and a chunk of 11: 11 > 10,
    // refused.
    if (size * count > self->maximumBody_ - body.size()) {
        self->bodyTooLarge_ = true;
        return 0;  // curl ends the transfer
    }
    body.append(data, size * count);
    return size * count;
}

bool HttpTransfer::finishHop(CURLcode result)
{
    // bodyTooLarge_ is checked first because refusing a chunk makes curl report a write error, not
    // a size error.
    if (bodyTooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
        error_ = HttpError{-1103, "resource exceeds maximum size (" + std::to_string(maximumBody_) + " bytes)"};
        return false;
    }
    if (result != CURLE_OK) {
        error_ = transportError(result, errorText_);
        return false;
    }
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response_.status);
    response_.url = url_->absoluteString();
    // Cookies are stored for every completed hop, redirects included.
    storeCookies();
    if (!isRedirect(response_.status))
        return false;
    return prepareRedirect();
}

void HttpTransfer::storeCookies() const
{
    for (const auto& [name, value] : response_.headers) {
        if (!equalsIgnoringAsciiCase(name, "Set-Cookie"))
            continue;
        if (auto cookie = HttpCookie::fromSetCookie(value, *url_))
            HttpCookieStorage::shared().setCookie(*cookie);
    }
}

// Sets up the request for the redirect target; false when the redirect is the response.
bool HttpTransfer::prepareRedirect()
{
    auto target = url_->resolve(response_.header("Location"));
    // A redirect without a usable web-scheme Location is handed back as the response itself.
    if (response_.header("Location").empty() || !target || !isWebScheme(*target))
        return false;
    if (!request_.followRedirects) {
        response_.location = target->absoluteString();
        return false;
    }
    // The count runs across all hops: 16 redirects are followed, the 17th fails.
    if (++redirects_ > maximumRedirects) {
        error_ = HttpError{-1007, "too many HTTP redirects"};
        return false;
    }
    // The request may carry what only its own server is to see (the app's signed parameters with
    // the login ticket, cookies): it goes no further than that server.
    if (!target->hasSameOrigin(*url_)) {
        error_ = HttpError{-1010, "redirect to another server refused: " + target->absoluteString()};
        return false;
    }
    // 303 turns every method but HEAD into GET; 301 and 302 only turn POST into GET. 307, 308 and
    // a PUT under a 302 keep their method and body.
    bool becomesGet = (response_.status == 303 && request_.method != "HEAD") ||
                      ((response_.status == 301 || response_.status == 302) && request_.method == "POST");
    if (becomesGet) {
        request_.method = "GET";
        request_.body.clear();
        std::erase_if(request_.headers, [](const auto& header) {
            return equalsIgnoringAsciiCase(header.first, "Content-Type") || equalsIgnoringAsciiCase(header.first, "Content-Length");
        });
    }
    url_ = target;
    request_.url = target->absoluteString();
    return true;
}

void HttpTransfer::cancel()
{
    // The completion is destroyed after the lock is released, so whatever it captured is released
    // outside the mutex.
    HttpClient::Completion dropped;
    {
        std::lock_guard lock(completionMutex_);
        cancelled_ = true;
        dropped = std::move(completion_);
    }
}

void HttpTransfer::deliver()
{
    HttpClient::Completion completion;
    {
        std::lock_guard lock(completionMutex_);
        // Checking cancelled_ and taking the completion under one lock means a cancel() either
        // comes first and wins, or finds the completion already gone.
        if (cancelled_)
            return;
        completion = std::move(completion_);
    }
    // It is empty when the caller gave none or when deliver() already ran.
    if (!completion)
        return;
    // error_ wins even when response_ was filled, as with a refused redirect.
    if (error_)
        completion(nullptr, &*error_);
    else
        completion(&response_, nullptr);
}

std::string HttpClient::Response::header(std::string_view name) const
{
    // The first matching name wins, regardless of case. An absent header and an empty value both
    // give the empty string.
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringAsciiCase(key, name))
            return value;
    }
    return {};
}
