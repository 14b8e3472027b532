#include "platform/net/DataDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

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

} // namespace

std::optional<Data> DataDownload::contentsOfUrl(const std::string& url, double timeoutSeconds, size_t maxBytes)
{
    if (url.empty() || timeoutSeconds <= 0)
        return std::nullopt;
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy)
        return std::nullopt;
    Body body;
    body.maxBytes = maxBytes;
    auto milliseconds = long(timeoutSeconds * 1000);
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, std::max(1L, milliseconds));
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy.get()) != CURLE_OK)
        return std::nullopt;
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return std::nullopt;
    return Data{std::move(body.bytes)};
}
