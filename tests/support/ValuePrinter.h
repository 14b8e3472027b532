#pragma once

// Lets GoogleTest show a Value in failure messages as its kind and description text.

#include "platform/foundation/Value.h"

#include <ostream>

inline void PrintTo(const Value& value, std::ostream* os)
{
    static const char* const kinds[] = { "nil", "null", "boolean", "integer", "double", "string",
                                         "data", "date", "array", "dictionary", "object" };
    *os << kinds[static_cast<int>(value.type())] << " " << value.description();
}
