// Arbitrary message stamps through the time-row text: any double, in milliseconds or seconds, on
// both clocks and in a zone east and two west of UTC, one of them with days whose midnight a change of
// clocks skips. No stamp may crash, overflow or give an empty text.

#include "chat/screen/NSDateCategory.h"
#include "platform/foundation/Clock.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(double) + 1)
        return 0;
    double stamp;
    std::memcpy(&stamp, data, sizeof stamp);
    uint8_t setting = data[sizeof stamp];
    const char* const zones[] = { "Asia/Shanghai", "America/New_York", "America/Havana" };
    Clock::setTimeZone(zones[setting % 3]);
    Clock::setLocale(setting & 4 ? "en_US" : "en_GB");
    Date date = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(stamp);
    if (NSDateCategory::formattedTime(date).empty())
        std::abort();
    NSDateCategory::formattedTimeFromTimeInterval(int64_t(setting) << 40);
    return 0;
}
