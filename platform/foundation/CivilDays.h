#pragma once

// Day counting on the proleptic Gregorian calendar, for the few places that read dates without a
// time zone (cookie expiry dates; the build's zone rule maker): everything else goes through
// Calendar.

#include <cstdint>

// Days since 1970-01-01 of a date; month from 1.
inline int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}
