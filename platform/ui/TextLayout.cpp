/*
 * Lays out a text by walking its grapheme clusters. Each cluster either ends the line (a hard
 * break) or is placed at the line's running width, and a cluster that would pass maxWidth starts a
 * new line first. Each line records its UTF-16 range, top edge and characters. rectsOfRange and
 * characterIndexAtPoint then read those lines in order, from the top down.
 */
#include "platform/ui/TextLayout.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

bool isLineBreak(UChar32 c)
{
    // LF, CR, line separator, paragraph separator and NEL. CR LF forms one cluster, so it counts
    // as a single break.
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
}

double advanceOf(UChar32 c, double pointSize)
{
    // A point size of 16 gives 16 for a wide or emoji-presentation character, and 8 for any other.
    auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH));
    bool wide = width == U_EA_WIDE || width == U_EA_FULLWIDTH || u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION);
    return wide ? pointSize : pointSize * 0.5;
}

// The grapheme cluster boundaries of `text`; the character break iterator of the root locale.
std::vector<int32_t> clusterBoundaries(const icu::UnicodeString& text)
{
    std::vector<int32_t> bounds;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Boundaries on code points, starting at 0 and ending at the text's length, as ICU's are.
    if (U_FAILURE(status) || !it) {
        // Without ICU's data every code point stands alone, which still breaks nowhere inside one.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
            bounds.push_back(i);
        bounds.push_back(text.length());
        return bounds;
    }
    it->setText(text);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        bounds.push_back(b);
    return bounds;
}

} // namespace

TextLayout::TextLayout(std::string_view text, const UIFont& font, double maxWidth, double lineSpacing)
    : lineHeight_(font.lineHeight()), lineSpacing_(lineSpacing)
{
    // No lines at all, so size() is zero and no point hits anything.
    if (text.empty())
        return;
    icu::UnicodeString utf16 = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    std::vector<int32_t> bounds = clusterBoundaries(utf16);

    Line line;
    // With a line height of 19.2 and a spacing of 4, the third line's top is 2 × 23.2 = 46.4.
    auto finishLine = [&](long end) {
        line.range.length = end - line.range.location;
        line.y = double(lines_.size()) * (lineHeight_ + lineSpacing_);
        lines_.push_back(std::move(line));
        line = Line{};
    };
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        int32_t start = bounds[k];
        int32_t end = bounds[k + 1];
        UChar32 first = utf16.char32At(start);
        // The break belongs to no line: this line ends before it, and the next one starts after
        // it.
        if (isLineBreak(first)) {
            finishLine(start);
            line.range.location = end;
            continue;
        }
        double advance = advanceOf(first, font.pointSize);
        // The width check lets a line's first character through even when it alone is wider than
        // maxWidth. With maxWidth 20 and 8-point characters, the third character (16 + 8 = 24)
        // starts a new line.
        if (line.width > 0 && line.width + advance > maxWidth) {
            finishLine(start);
            line.range.location = start;
        }
        line.characters.push_back({{start, end - start}, line.width, advance});
        line.width += advance;
    }
    // The last line is always added, so a text ending in a break has an empty last line.
    finishLine(utf16.length());
}

CGSize TextLayout::size() const
{
    if (lines_.empty())
        return {0, 0};
    double widest = 0;
    for (const auto& line : lines_)
        widest = std::max(widest, line.width);
    // n lines and n − 1 gaps: 3 lines of 19.2 with a spacing of 4 give 65.6, rounded up to 66.
    double height = double(lines_.size()) * lineHeight_ + double(lines_.size() - 1) * lineSpacing_;
    return {std::ceil(widest), std::ceil(height)};
}

std::vector<CGRect> TextLayout::rectsOfRange(NSRange range) const
{
    std::vector<CGRect> rects;
    long end = range.location + range.length;
    for (const auto& line : lines_) {
        // Lines run in text order, so none after this one can overlap.
        if (line.range.location >= end)
            break;
        if (line.range.location + line.range.length <= range.location)
            continue;
        for (const auto& character : line.characters) {
            long characterEnd = character.range.location + character.range.length;
            if (characterEnd > range.location && character.range.location < end)
                rects.push_back({character.x, line.y, character.width, lineHeight_});
        }
    }
    return rects;
}

std::optional<long> TextLayout::characterIndexAtPoint(CGPoint point) const
{
    for (const auto& line : lines_) {
        // Lines run top down, so a point above this one lies above the text or in the spacing
        // before it.
        if (point.y < line.y)
            return std::nullopt;  // above the text, or in the spacing above this line
        if (point.y >= line.y + lineHeight_)
            continue;
        for (const auto& character : line.characters) {
            if (point.x >= character.x && point.x < character.x + character.width)
                return character.range.location;
        }
        // The point is within this line's height, but beside or past its characters.
        return std::nullopt;
    }
    return std::nullopt;
}
