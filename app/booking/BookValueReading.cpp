/*
 * Reads booking reply values that may come either as text or as numbers.
 */
#include "app/booking/BookValueReading.h"

#include "core/base/TextInteger.h"

namespace BookValueReading {

int64_t integerValue(const Value& value)
{
    // A text counts by its leading integer: "12 days" gives 12, and "abc" gives 0.
    if (value.isString())
        return textIntegerValue(value.asString());
    return value.asInteger();
}

std::optional<std::string> optionalText(const Value& value)
{
    if (value.isNil() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.asString();
    // Any other value, such as a number, becomes its description.
    return value.description();
}

} // namespace BookValueReading
