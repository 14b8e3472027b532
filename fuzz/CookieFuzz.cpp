// Set-Cookie headers come from servers and document.cookie texts from page scripts. Whatever they
// say, a cookie is only ever for its host or a parent domain of it that is not a public suffix, and a
// script never changes the server's HttpOnly cookie. The input is the address, a line feed, and the
// header or script text.

#include "platform/foundation/HttpCookieStorage.h"
#include "platform/foundation/PublicSuffixList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::optional<Url> url = Url::parse(input.substr(0, newline));
    if (!url || newline == std::string::npos)
        return 0;
    std::optional<HttpCookie> cookie = HttpCookie::fromSetCookie(input.substr(newline + 1), *url);
    if (!cookie)
        return 0;

    const std::string& host = url->host();
    if (cookie->domain.starts_with('.')) {
        std::string domain = cookie->domain.substr(1);
        bool underHost = host == domain || (host.ends_with("." + domain));
        if (!underHost || PublicSuffixList::isPublicSuffix(domain))
            std::abort();
    } else if (cookie->domain != host) {
        std::abort();
    }
    if (!cookie->matches(*url) && !cookie->secure && cookie->path == "/")
        std::abort();

    HttpCookieStorage storage;
    HttpCookie session = *cookie;
    session.value = "server";
    session.httpOnly = true;
    session.expiresDate.reset();
    storage.setCookie(session);
    storage.setCookieFromScript(*cookie);
    if (storage.cookies() != std::vector<HttpCookie>{session})
        std::abort();
    return 0;
}
