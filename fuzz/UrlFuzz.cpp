// Addresses and Set-Cookie headers come from pages and servers: reading them must never crash, and
// what percent-encoding writes, decoding must give back.

#include "platform/foundation/HttpCookie.h"
#include "platform/foundation/Url.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static const Url base = *Url::parse("http://h.example.com/a/b/c?q#f");

    if (auto url = Url::parse(text)) {
        if (!Url::parse(url->absoluteString()))
            std::abort();
        (void)url->resolve("../x?y#z");
    }
    if (auto resolved = base.resolve(text)) {
        if (!Url::parse(resolved->absoluteString()))
            std::abort();
    }
    if (Url::percentDecode(Url::percentEncode(text)) != text)
        std::abort();
    // Escaping twice is escaping once.
    std::string escaped = Url::escapedOnce(text);
    if (Url::escapedOnce(escaped) != escaped)
        std::abort();
    if (auto cookie = HttpCookie::fromSetCookie(text, base))
        (void)cookie->matches(base);
    return 0;
}
