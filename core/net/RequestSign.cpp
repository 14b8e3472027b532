#include "core/net/RequestSign.h"

#include "core/base/AppConfig.h"
#include "core/net/sha1.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kTimestampKey = "cv_timestamp";
constexpr size_t kValueOffset = kTimestampKey.size() + 1;  // past the key and its "="

// The value of the first "cv_timestamp" in P: from the byte after "cv_timestamp=" up to the next "&".
std::string_view timestampText(std::string_view parameters)
{
    size_t at = parameters.find(kTimestampKey);
    if (at == std::string_view::npos || parameters.size() - at < kValueOffset)
        return {};
    std::string_view rest = parameters.substr(at + kValueOffset);
    return rest.substr(0, rest.find('&'));
}

// Feeds M into the hash: the timestamp's characters from last to first, each as the digit table's
// character for its digit value (a character that is not a digit counts as 0).
void updateWithDigitRendering(Sha1Ctx* ctx, std::string_view timestamp)
{
    char rendered[64];
    size_t used = 0;
    for (size_t i = timestamp.size(); i-- > 0;) {
        char c = timestamp[i];
        int digit = (c >= '0' && c <= '9') ? c - '0' : 0;
        rendered[used++] = AppConfig::signDigitTable[size_t(digit)];
        if (used == sizeof rendered) {
            Sha1Ctx_update(ctx, rendered, used);
            used = 0;
        }
    }
    Sha1Ctx_update(ctx, rendered, used);
}

} // namespace

char* RequestSign_build(const char* parameters, char* out)
{
    if (parameters == nullptr || out == nullptr)
        return nullptr;
    std::string_view p(parameters, std::strlen(parameters));
    std::string_view timestamp = timestampText(p);

    // S is hashed piece by piece rather than assembled, so nothing is allocated.
    Sha1Ctx ctx;
    Sha1Ctx_init(&ctx);
    updateWithDigitRendering(&ctx, timestamp);
    Sha1Ctx_update(&ctx, "&", 1);
    Sha1Ctx_update(&ctx, p.data(), p.size());
    Sha1Ctx_update(&ctx, "&", 1);
    updateWithDigitRendering(&ctx, timestamp);
    Sha1Ctx_update(&ctx, AppConfig::signKey.data(), AppConfig::signKey.size());

    uint8_t digest[kSha1DigestSize];
    Sha1Ctx_final(&ctx, digest);
    return Sha1Digest_toStr(digest, out);
}
