#include "platform/ui/TextLayout.h"

#include <gtest/gtest.h>

namespace {

const UIFont kFont = UIFont::systemFontOfSize(14);  // narrow 7, wide 14, lines 16.8

std::vector<std::string> lineTexts(const std::string& text, double width)
{
    std::vector<std::string> result;
    TextLayout layout(text, kFont, width);
    // Cut each line's UTF-8 text back out of its UTF-16 range.
    for (const auto& line : layout.lines()) {
        std::string out;
        long offset = 0;
        for (size_t i = 0; i < text.size();) {
            unsigned char lead = text[i];
            size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (offset >= line.range.location && offset < line.range.location + line.range.length)
                out += text.substr(i, n);
            offset += n == 4 ? 2 : 1;
            i += n;
        }
        result.push_back(out);
    }
    return result;
}

} // namespace

TEST(TextLayoutTest, BreaksBeforeTheCharacterThatWouldPassTheWidth)
{
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abcdef", 21, {"abc", "def"}},                 // 3 narrow characters fill 21 exactly
        {"abcdef", 20.9, {"ab", "cd", "ef"}},
        {"你好世界", 28, {"你好", "世界"}},
        {"ab\ncd", 200, {"ab", "cd"}},
        {"ab\r\ncd", 200, {"ab", "cd"}},                // one break, not two
        {"a\n\nb", 200, {"a", "", "b"}},
        {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81", 14, {"e\xCC\x81" "e\xCC\x81", "e\xCC\x81"}},  // accents stay on their letter
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "a", 14, {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "a"}},  // thumbs up with skin tone is one
        {"x", 1, {"x"}},                                 // a line holds at least one character
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineTexts(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST(TextLayoutTest, SizeIsTheWidestLineAndAllLinesRoundedUp)
{
    EXPECT_EQ(TextLayout("", kFont, 200).size(), CGSizeMake(0, 0));
    EXPECT_EQ(TextLayout("abc", kFont, 200).size(), CGSizeMake(21, 17));
    EXPECT_EQ(TextLayout("abcdef", kFont, 21).size(), CGSizeMake(21, 34));
    EXPECT_EQ(TextLayout("ab\ncd", kFont, 200, 4).size(), CGSizeMake(14, 38));  // 2 × 16.8 + 4
    // Wide by ICU's East Asian width: Chinese, full-width signs and emoji; narrow: Latin and the middle dot.
    EXPECT_EQ(TextLayout("￥【\xF0\x9F\x98\x8A", kFont).size().width, 42);
    EXPECT_EQ(TextLayout("a\xC2\xB7" "b", kFont).size().width, 21);
    // Fonts measure with the same lines.
    EXPECT_EQ(kFont.sizeOfText("abcdef", 20.9), TextLayout("abcdef", kFont, 20.9).size());
}

TEST(TextLayoutTest, PointFindsTheCharacterUnderIt)
{
    // Lines: "ab😊" (0..4, the emoji two units) and "cd" (4..6) at a width of 28.
    TextLayout layout("ab\xF0\x9F\x98\x8A" "cd", kFont, 28);
    ASSERT_EQ(layout.lines().size(), 2u);
    struct Case {
        CGPoint point;
        std::optional<long> index;
    };
    const Case cases[] = {
        {{0, 0}, 0},        {{6.9, 16}, 0},      {{7, 1}, 1},         {{14, 8}, 2},
        {{27.9, 8}, 2},     {{28, 8}, std::nullopt},                  // past the end of the line
        {{0, 16.8}, 4},     {{13.9, 33}, 5},     {{14, 20}, std::nullopt},
        {{3, 33.6}, std::nullopt},                                    // below the last line
        {{3, -1}, std::nullopt},            {{-1, 3}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.characterIndexAtPoint(c.point), c.index) << NSStringFromCGPoint(c.point);

    // Between lines, in the spacing, there is no character.
    TextLayout spaced("ab\ncd", kFont, 200, 10);
    EXPECT_EQ(spaced.characterIndexAtPoint({1, 20}), std::nullopt);
    EXPECT_EQ(spaced.characterIndexAtPoint({1, 27}), 3);
}

TEST(TextLayoutTest, BadUtf8CountsAlikeInRangesAndLines)
{
    // A cut three-byte sequence and a stray continuation byte: each one replacement character.
    for (std::string text : {std::string("a\xE4\xBD"), std::string("\x80" "b"), std::string("\xF0\x9F\x98")}) {
        TextLayout layout(text, kFont, 200);
        ASSERT_FALSE(layout.lines().empty());
        const auto& last = layout.lines().back();
        EXPECT_EQ(last.range.location + last.range.length, utf16Length(text)) << text.size();
    }
}
