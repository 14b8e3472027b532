/*
 * Converts between seconds since 1970 and proleptic Gregorian fields using integer arithmetic on
 * 400-year eras, with each year starting on 1 March so the leap day falls last. fromSeconds clamps
 * and floors its input, splits it into a day count and a second of day, and turns the day count
 * back into a date. toSeconds goes the other way through daysFromCivil.
 */
#include "platform/foundation/CivilTime.h"

#include <cmath>

namespace {

constexpr int64_t secondsPerDay = 86400;
// About 300,000 years either way: far beyond any date the app meets, far inside int64 arithmetic.
constexpr double secondsLimit = 1e13;

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // Rounds toward minus infinity. floorDiv(-1, 86400) is -1 where / gives 0, so one second
    // before 1970 lands on 1969-12-31 at 23:59:59.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t clampedWholeSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    if (seconds > secondsLimit)
        return int64_t(secondsLimit);
    if (seconds < -secondsLimit)
        return -int64_t(secondsLimit);
    return int64_t(std::floor(seconds));
}

}

// Howard Hinnant's days_from_civil / civil_from_days, on 400-year eras of 146097 days.
int64_t CivilTime::daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    int64_t era = floorDiv(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int CivilTime::daysInMonth(int64_t year, int month)
{
    static const int lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

CivilTime CivilTime::fromSeconds(double secondsSince1970)
{
    int64_t total = clampedWholeSeconds(secondsSince1970);
    int64_t days = floorDiv(total, secondsPerDay);
    int64_t secondOfDay = total - days * secondsPerDay;

    CivilTime result;
    result.hour = int(secondOfDay / 3600);
    result.minute = int(secondOfDay / 60 % 60);
    result.second = int(secondOfDay % 60);
    // 1970-01-01 was a Thursday (5).
    result.weekday = int((days % 7 + 7 + 4) % 7) + 1;

    int64_t z = days + 719468;
    int64_t era = floorDiv(z, 146097);
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    result.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    result.month = int(mp < 10 ? mp + 3 : mp - 9);
    // Years here begin in March, so January and February belong to the next calendar year: the
    // comparison adds 1.
    result.year = yearOfEra + era * 400 + (result.month <= 2);
    return result;
}

int64_t CivilTime::toSeconds() const
{
    return daysFromCivil(year, month, day) * secondsPerDay + hour * 3600 + minute * 60 + second;
}
