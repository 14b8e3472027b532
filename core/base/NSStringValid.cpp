#include "core/base/NSStringValid.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

namespace {

// The block of unified ideographs as it stood when the check was written: U+4E00 to U+9FA5. The
// extensions, compatibility ideographs, radicals, 〇 and 々 are outside it on purpose.
constexpr UChar32 firstIdeograph = 0x4E00;
constexpr UChar32 lastIdeograph = 0x9FA5;

} // namespace

bool isChinese(std::string_view text)
{
    if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 character = 0;
        U8_NEXT(bytes, offset, length, character);
        if (character < firstIdeograph || character > lastIdeograph)
            return false;
    }
    return true;
}
