#pragma once

// Emoji: the faces of the chat's emoji panel as one-character strings. Class operations only, no
// state: safe on any thread.

#include <string>
#include <vector>

class Emoji {
public:
    Emoji() = delete;

    // The UTF-8 text of the one character `codePoint`. Only code points from U+10000 to U+3FFFF
    // (four-byte UTF-8 starting 0xF0, where every face lies) make a character; any other gives "",
    // never an invalid byte sequence.
    static std::string emojiWithCode(int codePoint);

    // The 35 faces of the panel, in panel order.
    static std::vector<std::string> allEmoji();
};
