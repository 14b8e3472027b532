/*
 * Answers calendar questions by setting the calling thread's ICU calendar from DateContext to a
 * moment, then reading or stepping its fields. Each entry point sets it through calendarAt first,
 * because the same calendar object is reused by every call on that thread. An ICU failure reads as
 * 0 instead of being reported.
 */
#include "platform/foundation/Calendar.h"

#include "platform/foundation/DateContext.h"

namespace {

Date dateOf(const icu::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    UDate millis = calendar.getTime(status);
    // ICU counts milliseconds. A failed read gives 1970-01-01 (0).
    return Date { U_SUCCESS(status) ? millis / 1000 : 0 };
}

int field(const icu::Calendar& calendar, UCalendarDateFields which)
{
    UErrorCode status = U_ZERO_ERROR;
    int value = calendar.get(which, status);
    return U_SUCCESS(status) ? value : 0;
}

// The local day of `date` as a Julian day number.
int64_t julianDay(Date date)
{
    return field(DateContext::current().calendarAt(date), UCAL_JULIAN_DAY);
}

// Moves the calendar towards `to` by whole units of `unit`, as far as it goes without passing it.
int64_t advance(icu::Calendar& calendar, Date to, UCalendarDateFields unit)
{
    UErrorCode status = U_ZERO_ERROR;
    // fieldDifference also moves the calendar forward by the count it returns, so the next unit
    // starts where this one stopped.
    int64_t count = calendar.fieldDifference(DateContext::udate(to), unit, status);
    return U_SUCCESS(status) ? count : 0;
}

}  // namespace

Calendar::Components Calendar::components(Date date)
{
    const icu::Calendar& calendar = DateContext::current().calendarAt(date);
    Components result;
    result.year = field(calendar, UCAL_EXTENDED_YEAR);
    // ICU numbers months from 0, so January reads as 0 + 1 = 1.
    result.month = field(calendar, UCAL_MONTH) + 1;
    result.day = field(calendar, UCAL_DATE);
    result.hour = field(calendar, UCAL_HOUR_OF_DAY);
    result.minute = field(calendar, UCAL_MINUTE);
    result.second = field(calendar, UCAL_SECOND);
    result.weekday = field(calendar, UCAL_DAY_OF_WEEK);
    result.weekOfYear = field(calendar, UCAL_WEEK_OF_YEAR);
    result.weekdayOrdinal = field(calendar, UCAL_DAY_OF_WEEK_IN_MONTH);
    return result;
}

Date Calendar::startOfDay(Date date)
{
    icu::Calendar& calendar = DateContext::current().calendarAt(date);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    return dateOf(calendar);
}

bool Calendar::isSameDay(Date a, Date b)
{
    return calendarDaysBetween(a, b) == 0;
}

int64_t Calendar::calendarDaysBetween(Date from, Date to)
{
    // Compares the Julian numbers of two local days. So 23:59 and 00:01 the next morning give 1,
    // though only two minutes apart.
    int64_t first = julianDay(from);
    return julianDay(to) - first;
}

Calendar::Offset Calendar::offset(Date from, Date to)
{
    icu::Calendar& calendar = DateContext::current().calendarAt(from);
    Offset result;
    // The order matters: after stepping whole years, the remainder is counted in months, then
    // days, and so on down to seconds.
    result.year = advance(calendar, to, UCAL_YEAR);
    result.month = advance(calendar, to, UCAL_MONTH);
    result.day = advance(calendar, to, UCAL_DATE);
    result.hour = advance(calendar, to, UCAL_HOUR_OF_DAY);
    result.minute = advance(calendar, to, UCAL_MINUTE);
    result.second = advance(calendar, to, UCAL_SECOND);
    return result;
}

int64_t Calendar::elapsedDays(Date from, Date to)
{
    // Counts elapsed clock time in whole days, unlike calendarDaysBetween. From 23:59 to 00:01 the
    // next day gives 0.
    return advance(DateContext::current().calendarAt(from), to, UCAL_DATE);
}
