#pragma once

// Text checks for form input.

#include <string_view>

// True when the UTF-8 text is one or more characters that all lie from U+4E00 to U+9FA5 (the common
// Chinese characters); false for empty text, any other character (Latin, digits, spaces,
// punctuation, emoji, the rarer ideographs beyond that range) or text that is not valid UTF-8.
bool isChinese(std::string_view text);
