#pragma once

// ConvertToCommonEmoticonsHelper: translates between the 35 faces of the emoji panel and the short
// ASCII codes ("[:D]") that chat messages carry in their place, so that every peer of the messaging
// service can read them. Class operations only, no state: safe on any thread.
//
// Codes begin with "[" and end with "]" and hold no other bracket, so occurrences never overlap and
// no replacement can make a new one: each conversion is one left-to-right pass. Text around the
// faces and codes, including any other emoji and bytes that are not valid UTF-8, passes unchanged.

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

class ConvertToCommonEmoticonsHelper {
public:
    ConvertToCommonEmoticonsHelper() = delete;

    // Faces to codes: what goes out with a typed text.
    static std::string convertToCommonEmoticons(std::string_view text);
    // Codes to faces: what a received or stored text shows. "" for anything but a non-empty string.
    static std::string convertToSystemEmoticons(const Value& text);
};
