/*
 * Tests the two-way mapping between the 35 bracketed emoticon codes carried in messages and the
 * emoji faces shown in the panel. Emoji builds faces from code points and lists them in panel
 * order, and EmojiEmoticons must give the same list. convertToCommonEmoticons turns faces into
 * codes, and convertToSystemEmoticons turns codes back into faces. A round trip over every code
 * and every face ties both directions to the same order.
 */
#include "chat/base/ConvertToCommonEmoticonsHelper.h"
#include "chat/base/Emoji.h"
#include "chat/base/EmojiEmoticons.h"

#include <gtest/gtest.h>

namespace {

// The 35 codes in panel order, as messages carry them.
const std::vector<std::string> allCodes = {
    "[):]", "[:D]", "[;)]", "[:-o]", "[:p]", "[(H)]", "[:@]", "[:s]", "[:$]", "[:(]",
    "[:'(]", "[:|]", "[(a)]", "[8o|]", "[8-|]", "[+o(]", "[<o)]", "[|-)]", "[*-)]", "[:-#]",
    "[:-*]", "[^o)]", "[8-)]", "[(|)]", "[(u)]", "[(S)]", "[(*)]", "[(#)]", "[(R)]", "[({)]",
    "[(})]", "[(k)]", "[(F)]", "[(W)]", "[(D)]",
};

// Each part is followed by the separator, the last one included, so both sides of the round trip
// end with the same trailing space.
std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (const auto& part : parts)
        text += part + separator;
    return text;
}

TEST(EmojiTest, FacesAreTheFourByteCharactersOfTheirCodePoints)
{
    // A face is the four-byte UTF-8 text of a code point above the basic plane.
    EXPECT_EQ(Emoji::emojiWithCode(0x1F600), "😀");
    EXPECT_EQ(Emoji::emojiWithCode(0x1F385), "🎅");
    EXPECT_EQ(EmojiEmoticons::grinningFace(), "😀");
    EXPECT_EQ(EmojiEmoticons::wearyCatFace(), Emoji::emojiWithCode(0x1F640));
    EXPECT_EQ(EmojiEmoticons::faceWithNoGoodGesture(), Emoji::emojiWithCode(0x1F645));
    EXPECT_EQ(EmojiEmoticons::personWithFoldedHands(), Emoji::emojiWithCode(0x1F64F));
    // Outside the range the four-byte form covers there is no character, and no broken bytes.
    EXPECT_EQ(Emoji::emojiWithCode('A'), "");
    EXPECT_EQ(Emoji::emojiWithCode(0xFFFF), "");
    EXPECT_EQ(Emoji::emojiWithCode(0x40000), "");
    // A negative code also gives empty text rather than any bytes.
    EXPECT_EQ(Emoji::emojiWithCode(-1), "");
}

TEST(EmojiTest, PanelHoldsThirtyFiveFacesInPanelOrder)
{
    auto faces = Emoji::allEmoji();
    // Exactly 35 faces, one for each entry of allCodes, so the index of a code matches the index
    // of its face.
    ASSERT_EQ(faces.size(), 35u);
    EXPECT_EQ(faces.front(), "😊");
    EXPECT_EQ(faces[16], "🎅");
    EXPECT_EQ(faces[29], "😍");
    EXPECT_EQ(faces[30], "😚");
    EXPECT_EQ(faces.back(), "👍");
    // Both face lists must match element for element, so either one can fill the panel.
    EXPECT_EQ(faces, EmojiEmoticons::allEmoticons());
}

struct ConversionCase {
    const char* what;
    std::string text;
    std::string expected;
};

TEST(ConvertToCommonEmoticonsHelperTest, FacesBecomeCodes)
{
    // Faces outside the table and unfinished byte sequences stay as they are. The last two cases
    // end in an incomplete character that must be neither dropped nor changed.
    const ConversionCase cases[] = {
        { "two faces after a word", "ab 😃😃", "ab [:D][:D]" },
        { "face inside a word", "ab😊cd", "ab[):]cd" },
        { "Chinese around faces", "你好👍再见🍂", "你好[(D)]再见[(W)]" },
        { "face outside the table", "😀 stays", "😀 stays" },
        { "no face", "plain [:D] text", "plain [:D] text" },
        { "empty", "", "" },
        { "a lone lead byte at the end", "x\xF0", "x\xF0" },
        { "a cut face", "x\xF0\x9F\x98", "x\xF0\x9F\x98" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(c.text), c.expected) << c.what;
}

TEST(ConvertToCommonEmoticonsHelperTest, CodesBecomeFaces)
{
    // Only exact codes inside their brackets convert. "[:)]" is no code because the table's entry
    // is "[):]". Extra brackets around a code stay, and a code missing either bracket stays
    // literal.
    const ConversionCase cases[] = {
        { "code then a word", "[:D] word", "😃 word" },
        { "adjacent codes", "[:D][;)][:'(]", "😃😉😭" },
        { "code inside a word", "ab[:p]cd", "ab😋cd" },
        { "Chinese around codes", "你好[(F)]，再见[(k)]", "你好🌹，再见💋" },
        { "parenthesis before the colon", "[):]", "😊" },
        { "colon before the parenthesis is no code", "[:)]", "[:)]" },
        { "code in one more pair of brackets", "[[:D]]", "[😃]" },
        { "code without its closing bracket", "[:D and more", "[:D and more" },
        { "code without its opening bracket", ":D]", ":D]" },
        { "codes with braces", "[({)][(})]", "😍😚" },
        { "brackets far apart", "[long text]", "[long text]" },
        { "face outside the table", "😀", "😀" },
        { "no code", "plain text", "plain text" },
        { "bracket at the end", "text [", "text [" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value(c.text)), c.expected) << c.what;
}

TEST(ConvertToCommonEmoticonsHelperTest, AnythingButANonEmptyStringGivesEmptyText)
{
    // An empty string, a number, an unset value, null and an array all give empty text.
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value("")), "");
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value(42)), "");
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value()), "");
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value::null()), "");
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value::array({ "[:D]" })), "");
}

TEST(ConvertToCommonEmoticonsHelperTest, EveryCodeAndEveryFaceComeBackFromARoundTrip)
{
    // Both strings list their entries in panel order, so converting one must give the other
    // exactly. This would fail if two codes shared a face.
    std::string codes = joined(allCodes, " ");
    std::string faces = joined(Emoji::allEmoji(), " ");
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(Value(codes)), faces);
    EXPECT_EQ(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(faces), codes);
}

}  // namespace
