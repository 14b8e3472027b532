#include "platform/ui/UIFont.h"

#include "platform/ui/TextLayout.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>

CGSize UIFont::sizeOfText(std::string_view text, double maxWidth) const
{
    return TextLayout(text, *this, maxWidth).size();
}

std::string UIFont::description() const
{
    std::string size = pointSize == std::floor(pointSize) ? std::to_string(long(pointSize)) : std::to_string(pointSize);
    std::string name = isSystemFont() ? "system" : fontName;
    if (weight == UIFontWeight::Bold)
        name += " bold";
    else if (weight == UIFontWeight::Medium)
        name += " medium";
    return name + " " + size;
}

long utf16Length(std::string_view text)
{
    // ICU's own count, so that ranges agree with TextLayout, which converts the same way (a bad
    // sequence becomes one replacement character).
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), int32_t(text.size()), 0xFFFD, nullptr, &status);
    return length;
}

std::string withoutLastCharacter(std::string_view text)
{
    size_t end = text.size();
    if (end == 0)
        return {};
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return std::string(text.substr(0, start));
}
