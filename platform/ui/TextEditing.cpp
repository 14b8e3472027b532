/*
 * Both edits work at the end of the text and give the check ranges in UTF-16 units.
 */
#include "platform/ui/TextEditing.h"

#include "platform/ui/UIFont.h"

std::optional<std::string> textAfterTyping(const std::string& text, const std::string& typed, const TextEditCheck& allowed)
{
    // Typing is an insertion at the end: an empty range at the text's UTF-16 length.
    if (!allowed({utf16Length(text), 0}, typed))
        return std::nullopt;
    return text + typed;
}

std::optional<std::string> textAfterDeleteKey(const std::string& text, const TextEditCheck& allowed)
{
    if (text.empty())
        return std::nullopt;
    std::string shorter = withoutLastCharacter(text);
    // The range covers however many UTF-16 units the dropped character took.
    long removed = utf16Length(text) - utf16Length(shorter);
    if (!allowed({utf16Length(shorter), removed}, ""))
        return std::nullopt;
    return shorter;
}
