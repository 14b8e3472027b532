// Arbitrary patterns and texts for the date formatter: the input is a pattern, a NUL, then a text.
// Neither parsing nor formatting may crash or overflow, whatever the pattern.

#include "platform/foundation/DateFormatter.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('\0');
    if (cut == std::string_view::npos)
        return 0;
    DateFormatter formatter{ std::string(input.substr(0, cut)) };
    auto date = formatter.dateFromString(input.substr(cut + 1));
    formatter.stringFromDate(date.value_or(Date { 0 }));
    return 0;
}
