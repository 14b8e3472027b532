#pragma once

// The integer a text begins with, read as the phone's texts read their integer value: leading
// spaces, an optional sign, then digits up to the first other character; 0 when no digit follows.
// Values beyond 64 bits are clamped to the nearest end instead of overflowing.

#include <cstdint>
#include <string_view>

int64_t textIntegerValue(std::string_view text);
