/*
 * Tells whether a UTF-8 text consists only of Han characters, checking each code point's script
 * with ICU.
 */
#include "app/base/NSStringValid.h"

#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <limits>

bool isChinese(std::string_view text)
{
    // Empty text is not Chinese. U8_NEXT works on int32_t offsets, so longer texts are refused.
    if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 character = 0;
        U8_NEXT(bytes, offset, length, character);
        // A negative code point marks an ill-formed UTF-8 sequence.
        if (character < 0)
            return false;
        UErrorCode status = U_ZERO_ERROR;
        // Spaces, digits and Latin letters belong to other scripts. So "中文" passes and "中文1"
        // fails.
        if (uscript_getScript(character, &status) != USCRIPT_HAN || U_FAILURE(status))
            return false;
    }
    return true;
}
