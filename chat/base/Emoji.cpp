/*
 * Encodes one code point as four UTF-8 bytes and hands out the panel's faces.
 */
#include "chat/base/Emoji.h"

#include "chat/base/EmojiEmoticons.h"

std::string Emoji::emojiWithCode(int codePoint)
{
    if (codePoint < 0x10000 || codePoint > 0x3FFFF)
        return {};
    std::string text(4, '\0');
    text[0] = char(0xF0);
    // U+1F600 gives F0 9F 98 80.
    text[1] = char(0x80 + ((codePoint >> 12) & 0x3F));
    text[2] = char(0x80 + ((codePoint >> 6) & 0x3F));
    text[3] = char(0x80 + (codePoint & 0x3F));
    return text;
}

std::vector<std::string> Emoji::allEmoji()
{
    return EmojiEmoticons::allEmoticons();
}
