#include "platform/ui/UIFont.h"

#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Decodes one UTF-8 sequence at `i`; bad bytes count as one narrow character each.
char32_t nextCodePoint(std::string_view text, size_t& i)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return lead;
    }
    char32_t value = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += extra + 1;
    return value;
}

} // namespace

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
    long length = 0;
    for (size_t i = 0; i < text.size();)
        length += nextCodePoint(text, i) > 0xFFFF ? 2 : 1;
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
