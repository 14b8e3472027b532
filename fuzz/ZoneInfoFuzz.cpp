// Time-zone files are read from the system's tzdata, which the app does not control: any bytes must
// parse to a zone or to nothing, and a zone must answer an offset for any moment. A file may state any
// 32-bit offset; the rule of its footer is bounded by how POSIX writes one.

#include "platform/foundation/ZoneInfo.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The moments a clock may show: the far past, the epoch, now, the end of 32-bit time, the far future.
const int64_t kMoments[] = {-4102444800, -1, 0, 1700000000, 2147483647, 2147483648, 4102444800, 253402300799};

void checkRuleOffset(int64_t offset)
{
    // A rule's hours go up to 167, and daylight time without an offset of its own is an hour ahead.
    if (offset < -169 * 3600 || offset > 169 * 3600)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto zone = ZoneInfo::parse(bytes)) {
        for (int64_t moment : kMoments)
            (void)zone->utcOffsetAt(moment);
    }
    // The rule of a footer on its own: the text after the last newline, as a file would hold it.
    size_t lastLine = bytes.find_last_of('\n');
    std::string_view footer = bytes.substr(lastLine == std::string_view::npos ? 0 : lastLine + 1);
    if (auto rule = ZoneInfo::Rule::parse(footer)) {
        for (int64_t moment : kMoments)
            checkRuleOffset(rule->offsetAt(moment));
    }
    return 0;
}
