#pragma once

// Conversion between seconds since 1970 and the fields of a proleptic Gregorian calendar date and
// clock time, with no time zone of its own: callers add the zone's offset first. Works for any
// year, unlike the C library's time_t functions, and never fails: non-finite or absurd inputs are
// clamped to a few hundred thousand years around 1970.

#include <cstdint>

struct CivilTime {
    int64_t year = 1970;
    int month = 1;   // 1...12
    int day = 1;     // 1...31
    int hour = 0;    // 0...23
    int minute = 0;  // 0...59
    int second = 0;  // 0...59
    int weekday = 5;  // 1 = Sunday ... 7 = Saturday, as Foundation counts them

    // The whole second at or before `secondsSince1970`.
    static CivilTime fromSeconds(double secondsSince1970);
    // Seconds since 1970 of these fields; the weekday is ignored.
    int64_t toSeconds() const;

    static int64_t daysFromCivil(int64_t year, int month, int day);
    static int daysInMonth(int64_t year, int month);
};
