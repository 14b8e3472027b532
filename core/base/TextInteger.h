#pragma once

// The integer a text stands for, read as the phone's texts read their integer value: leading
// spaces, an optional sign, then digits up to the first other character; 0 when no digit follows.
// Values beyond 64 bits are clamped to the nearest end instead of overflowing.
//
// A text that is wholly a number with a fraction or an exponent ("1e+20", "-2.5") is read as that
// number, truncated and clamped as Value::asInteger reads a double: a number reads the same whether
// it arrives as a number or as its text (a double's description writes 1e20 as "1e+20", which would
// otherwise read as 1).

#include <cstdint>
#include <string_view>

int64_t textIntegerValue(std::string_view text);
