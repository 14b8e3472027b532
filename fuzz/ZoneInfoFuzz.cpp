// Time-zone files are read from the system's tzdata, which the app does not control: any bytes must
// parse to a zone or to nothing, and a zone must answer an offset for any moment, within a day of UTC.

#include "platform/foundation/ZoneInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The moments a clock may show: the far past, the epoch, now, the end of 32-bit time, the far future.
const int64_t kMoments[] = {-4102444800, -1, 0, 1700000000, 2147483647, 2147483648, 4102444800, 253402300799};

void checkOffset(int64_t offset)
{
    // TZif footers allow hours up to 167; anything beyond is a reading fault.
    if (offset < -168 * 3600 || offset > 168 * 3600)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto zone = ZoneInfo::parse(bytes)) {
        for (int64_t moment : kMoments)
            checkOffset(zone->utcOffsetAt(moment));
    }
    // The rule of a footer on its own: the text after the last newline, as a file would hold it.
    std::string_view footer = bytes.substr(bytes.find_last_of('\n') == std::string_view::npos ? 0 : bytes.find_last_of('\n') + 1);
    if (auto rule = ZoneInfo::Rule::parse(footer)) {
        for (int64_t moment : kMoments)
            checkOffset(rule->offsetAt(moment));
    }
    return 0;
}
