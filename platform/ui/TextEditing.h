#pragma once

// The edits the keyboard makes at the end of a text input's text, shared by text fields and text
// views: each asks whether the edit of `range` into `replacement` is allowed (the input's delegate
// decides) and gives the text after it, or nothing when it is refused or there is nothing to delete.

#include "platform/ui/UIGeometry.h"

#include <functional>
#include <optional>
#include <string>

using TextEditCheck = std::function<bool(NSRange range, const std::string& replacement)>;

std::optional<std::string> textAfterTyping(const std::string& text, const std::string& typed, const TextEditCheck& allowed);
std::optional<std::string> textAfterDeleteKey(const std::string& text, const TextEditCheck& allowed);
