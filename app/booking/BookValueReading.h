#pragma once

// How the booking tab reads loose values of the service's lists: ids that come as numbers or as
// numeric texts, and names that may be missing.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace BookValueReading {

// A number as an integer (a double truncated), a text by the integer it begins with ("12abc" is 12,
// "abc" is 0); anything else 0.
int64_t integerValue(const Value& value);

// A text as it is, another number or object as its description; none when missing or null.
std::optional<std::string> optionalText(const Value& value);

} // namespace BookValueReading
