#pragma once

// Calendar answers for dates in the platform's calendar: Gregorian, in the platform's time zone (see
// Clock; read at each call), with weeks that begin on Sunday. ICU does
// the arithmetic, so days that are 23 or 25 hours long and days whose midnight a change of clocks skips
// come out as the zone's rules make them. Static only; safe on any thread.

#include "platform/foundation/Value.h"

#include <cstdint>

class Calendar {
public:
    Calendar() = delete;

    struct Components {
        int64_t year = 1970;     // 0 is 1 BC, as a calendar without eras counts
        int month = 1;           // 1...12
        int day = 1;             // 1...31
        int hour = 0;            // 0...23
        int minute = 0;
        int second = 0;
        int weekday = 5;         // 1 Sunday ... 7 Saturday
        int weekOfYear = 1;      // the week that holds 1 January is 1, also when it began in December
        int weekdayOrdinal = 1;  // 1 for the month's first such weekday, ...
    };
    static Components components(Date date);

    // The first moment of the local day `date` falls on: 00:00, or the first time the clocks show
    // when a change skips midnight.
    static Date startOfDay(Date date);
    static bool isSameDay(Date a, Date b);
    // Days from the local day of `from` to that of `to` (negative when `to` is earlier).
    static int64_t calendarDaysBetween(Date from, Date to);

    // The calendar offset from `from` to `to`, largest unit first (1 month 2 days, ...); every field
    // carries the sign of the offset, and a month on from 31 January is the end of February.
    struct Offset {
        int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        bool operator==(const Offset&) const = default;
    };
    static Offset offset(Date from, Date to);
    // Whole days elapsed from `from` to `to` on the local clock, cut toward zero.
    static int64_t elapsedDays(Date from, Date to);
};
