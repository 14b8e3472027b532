#include "platform/ui/UIFont.h"

#include "platform/ui/TextLayout.h"

#include <unicode/brkiter.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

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
    if (text.empty() || text.size() > size_t(INT32_MAX))
        return {};
    // One iterator per thread: making one loads ICU's rules, which a delete key should not wait for.
    thread_local std::unique_ptr<icu::BreakIterator> characters = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    int32_t start = 0;
    UErrorCode status = U_ZERO_ERROR;
    UText* utf8 = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status);
    if (characters && U_SUCCESS(status)) {
        // Over UTF-8 text the iterator's boundaries are byte offsets.
        characters->setText(utf8, status);
        if (U_SUCCESS(status))
            start = characters->preceding(int32_t(text.size()));
        characters->setText(icu::UnicodeString());
    } else {
        // Without ICU's rules a code point is the character: never a lone half of one.
        start = int32_t(text.size()) - 1;
        while (start > 0 && (static_cast<unsigned char>(text[size_t(start)]) & 0xC0) == 0x80)
            --start;
    }
    utext_close(utf8);
    return std::string(text.substr(0, size_t(std::max(start, 0))));
}
