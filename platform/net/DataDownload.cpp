#include "platform/net/DataDownload.h"

#include "platform/foundation/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kMaximumRedirects = 10;
// A longer wait is no bound at all; it also keeps the milliseconds within range.
constexpr double kLongestTimeoutSeconds = 24 * 60 * 60;

using Clock = std::chrono::steady_clock;
using Easy = std::unique_ptr<CURL, void (*)(CURL*)>;

struct Body {
    std::vector<uint8_t> bytes;
    size_t maxBytes = 0;
};

size_t receive(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<Body*>(target);
    size_t length = size * count;
    if (body->bytes.size() + length > body->maxBytes)
        return 0;  // curl stops the transfer with a write error
    body->bytes.insert(body->bytes.end(), data, data + length);
    return length;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request to `url`, its body into `body`; the response's status, 0 when the transfer failed.
long fetch(CURL* easy, const Url& url, Clock::time_point deadline, Body& body)
{
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0)
        return 0;
    body.bytes.clear();
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.absoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(remaining));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(body.maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy) != CURLE_OK)
        return 0;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Where a redirect answer leads, when it stays on the server that gave it: another server gets
// nothing the first one was asked (a picture's address may name what only its own host is to see).
std::optional<Url> redirectTarget(CURL* easy, const Url& from)
{
    char* location = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
        return std::nullopt;
    std::optional<Url> target = Url::parse(location);
    if (!target || !target->hasSameOrigin(from))
        return std::nullopt;
    return target;
}

} // namespace

std::optional<Data> DataDownload::contentsOfUrl(const std::string& url, double timeoutSeconds, size_t maxBytes)
{
    std::optional<Url> current = Url::parse(url);
    if (!current || !(timeoutSeconds > 0))
        return std::nullopt;
    Easy easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return std::nullopt;
    auto milliseconds = long(std::min(timeoutSeconds, kLongestTimeoutSeconds) * 1000);
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(1L, milliseconds));
    Body body;
    body.maxBytes = maxBytes;
    for (int redirects = 0;; ++redirects) {
        long status = fetch(easy.get(), *current, deadline, body);
        if (status >= 200 && status <= 299)
            return Data{std::move(body.bytes)};
        if (!isRedirect(status) || redirects == kMaximumRedirects)
            return std::nullopt;
        current = redirectTarget(easy.get(), *current);
        if (!current)
            return std::nullopt;
    }
}
