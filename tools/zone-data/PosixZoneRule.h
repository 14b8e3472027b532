#pragma once

// PosixZoneRule is the TZ string at the end of a TzifFile ("CET-1CEST,M3.5.0,M10.5.0/3"): a
// standard offset and, for zones that keep summer time, its offset and the yearly dates it starts
// and ends. It gives the moments of a year's changes, and the same rule as ICU's yearly rules
// express it, where they can.

#include "platform/foundation/CivilDays.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A day of the year with a time of that day, as a TZ string gives it.
struct PosixDate {
    enum class Kind {
        MonthWeekDay,  // Mm.w.d: the w-th (5: last) weekday d (0: Sunday) of month m
        JulianNoLeap,  // Jn: day n of 1..365, 29 February never counted
        ZeroBased,     // n: day n of 0..365, 29 February counted
    };
    Kind kind = Kind::MonthWeekDay;
    int month = 0, week = 0, weekday = 0;  // MonthWeekDay
    int day = 0;                           // the Julian forms
    // Local time of the day, in seconds; a TZ string may give less than 0 or more than 24 hours.
    int32_t time = 7200;
};

// One yearly change as ICU's SimpleTimeZone takes it: month from 0, and day and day of week in the
// encoding that picks its mode (a day of the month; the n-th or last weekday; the first weekday on
// or after a day; the last on or before one), with a wall time in seconds.
struct IcuYearlyDate {
    int month = 0, day = 0, dayOfWeek = 0;
    int32_t time = 0;
};

struct TransitionMoment {
    int64_t at = 0;  // seconds since 1970 UTC
    bool toDst = false;
};

struct PosixZoneRule {
    int32_t standardOffset = 0;  // seconds east of UTC
    bool hasDst = false;
    int32_t dstOffset = 0;
    PosixDate start, end;

    // Reads a TZ string; nullopt when it is not one.
    static std::optional<PosixZoneRule> parse(std::string_view text);

    // The same rule with summer time saving a positive amount: a zone whose "summer" time is behind
    // its standard time (Ireland's winter) is read the other way round, which gives the same offsets.
    PosixZoneRule withPositiveSaving() const;

    // The year's changes, in order of time; empty without summer time.
    std::vector<TransitionMoment> transitionsIn(int64_t year) const;

    // The start and end as ICU's yearly rule, or nullopt where ICU's rules can't say them.
    std::optional<std::array<IcuYearlyDate, 2>> icuDates() const;
};

// The UTC year a moment falls in.
int64_t yearOf(int64_t secondsSince1970);
