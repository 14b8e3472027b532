// Arbitrary message stamps through the time-row text: any double, in milliseconds or seconds, on
// both clocks and in a zone east and one west of UTC. No stamp may crash, overflow or give an
// empty text.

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
    Clock::setTimeZone(setting & 1 ? "Asia/Shanghai" : "America/New_York");
    Clock::setLocale(setting & 2 ? "zh_CN" : "en_GB");
    Date date = NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(stamp);
    if (NSDateCategory::formattedTime(date).empty())
        std::abort();
    NSDateCategory::formattedTimeFromTimeInterval(int64_t(setting) << 40);
    return 0;
}
