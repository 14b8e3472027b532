/*
 * Converts chat text between the panel's four-byte faces and their bracket codes, in one forward
 * pass per direction. Each pass jumps to the next byte that can open a match (0xF0 or '['), copies
 * what comes before it, then either swaps the whole match for its counterpart or copies that one
 * byte. Faces and codes pair by index, so panelCodes and panelFaces() must keep the same order and
 * length.
 */
#include "chat/base/ConvertToCommonEmoticonsHelper.h"

#include "chat/base/Emoji.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The code of each face of the panel, in panel order.
constexpr std::array<std::string_view, 35> panelCodes = {
    "[):]", "[:D]", "[;)]", "[:-o]", "[:p]", "[(H)]", "[:@]", "[:s]", "[:$]", "[:(]",
    "[:'(]", "[:|]", "[(a)]", "[8o|]", "[8-|]", "[+o(]", "[<o)]", "[|-)]", "[*-)]", "[:-#]",
    "[:-*]", "[^o)]", "[8-)]", "[(|)]", "[(u)]", "[(S)]", "[(*)]", "[(#)]", "[(R)]", "[({)]",
    "[(})]", "[(k)]", "[(F)]", "[(W)]", "[(D)]",
};

// Codes are four or five characters, so a bracket whose closing bracket is farther off opens no
// code.
constexpr size_t longestCode = 5;
// Every face is one code point of four UTF-8 bytes, led by this byte.
constexpr unsigned char faceLeadByte = 0xF0;
constexpr size_t faceLength = 4;

const std::vector<std::string>& panelFaces()
{
    // Built once on the first lookup and reused after that.
    static const std::vector<std::string> faces = Emoji::allEmoji();
    return faces;
}

std::optional<size_t> faceIndex(std::string_view candidate)
{
    const auto& faces = panelFaces();
    for (size_t i = 0; i < faces.size(); ++i) {
        if (faces[i] == candidate)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> codeIndex(std::string_view candidate)
{
    for (size_t i = 0; i < panelCodes.size(); ++i) {
        if (panelCodes[i] == candidate)
            return i;
    }
    return std::nullopt;
}

// The code that starts at `start` (an opening bracket): it ends at the first closing bracket.
std::optional<size_t> codeAt(std::string_view text, size_t start, size_t& length)
{
    size_t end = text.find(']', start + 1);
    // With no ']' at all, or one too far away ("[abcd]" gives 6), the '[' is plain text.
    if (end == std::string_view::npos || end - start + 1 > longestCode)
        return std::nullopt;
    length = end - start + 1;
    return codeIndex(text.substr(start, length));
}

}  // namespace

std::string ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(std::string_view text)
{
    std::string converted;
    converted.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // npos becomes the end of the text, so the tail is copied and the loop stops.
        size_t lead = std::min(text.find(char(faceLeadByte), i), text.size());
        converted.append(text, i, lead - i);
        i = lead;
        if (i == text.size())
            break;
        // Fewer than four bytes left cannot hold a face.
        if (text.size() - i >= faceLength) {
            if (auto index = faceIndex(text.substr(i, faceLength))) {
                converted += panelCodes[*index];
                i += faceLength;
                continue;
            }
        }
        converted += text[i++];
    }
    return converted;
}

std::string ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const Value& value)
{
    if (!value.isString())
        return {};
    std::string_view text = value.asString();
    std::string converted;
    converted.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t open = std::min(text.find('[', i), text.size());
        converted.append(text, i, open - i);
        i = open;
        if (i == text.size())
            break;
        size_t length = 0;
        // For "[[:D]", the five characters "[[:D]" match no code, so the first '[' is copied and
        // the next pass finds "[:D]".
        if (auto index = codeAt(text, i, length)) {
            converted += panelFaces()[*index];
            i += length;
            continue;
        }
        converted += text[i++];
    }
    return converted;
}
