// Zone names come from TZ and from whoever sets the platform's zone: any bytes must either name a
// zone or change nothing, and in any zone every moment must have an offset and a day that holds it.
// The input is a zone name, a NUL, then a moment (a double, in seconds since 1970).

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('\0');
    if (cut == std::string_view::npos || size - cut - 1 < sizeof(double))
        return 0;
    double moment;
    std::memcpy(&moment, data + cut + 1, sizeof moment);
    // ICU counts days in milliseconds as doubles: a moment within a nanosecond of 1970 (a subnormal
    // number) underflows there to 1970 itself, on whichever side of midnight it lies.
    if (std::abs(moment) < 1e-9)
        moment = 0;

    Clock::setTimeZone("UTC");
    std::string name(input.substr(0, cut));
    if (!Clock::setTimeZone(name) && Clock::timeZone() != "UTC")
        std::abort();

    // No zone is more than a day away from UTC.
    if (std::abs(Clock::utcOffsetAt(moment)) > 86400)
        std::abort();
    // A day starts before any of its moments; the longest days on record (a date line moved east of
    // a place, repeating a day) last two days.
    if (std::isfinite(moment) && std::abs(moment) < 1e12) {
        double start = Calendar::startOfDay(Date { moment }).secondsSince1970;
        if (start > std::floor(moment) || moment - start >= 3 * 86400)
            std::abort();
    }
    return 0;
}
