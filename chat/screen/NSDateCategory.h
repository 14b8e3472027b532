#pragma once

// NSDateCategory: the chat's helpers on dates. The messaging service stamps messages in milliseconds
// since 1970; the chat screen turns a stamp into a date (dateWithTimeIntervalInMilliSecondSince1970)
// and a time row's text (formattedTime). The other helpers (offsets, comparisons, components,
// descriptive texts) round out the set for later screens.
//
// Everything is read in the platform's time zone, locale and clock (see Clock) at each call; the
// texts come from the bundle's string table ("NSDateCategory.text1" to "NSDateCategory.text14").
// Class operations only, no state: safe on any thread.

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class NSDateCategory {
public:
    NSDateCategory() = delete;

    // Stamps
    // `interval` above 1.4e11 counts as milliseconds, anything else as seconds since 1970.
    static Date dateWithTimeIntervalInMilliSecondSince1970(double interval);
    static double timeIntervalSince1970InMilliSecond(Date date);

    // Time-row texts
    // The text of a time row: the time alone for today (and the hour around it), a yesterday
    // pattern for the day before, the full date and time otherwise; on a 12-hour clock the
    // pattern names the part of the day.
    static std::string formattedTime(Date date);
    // formattedTime of a stamp in milliseconds (or seconds, as above).
    static std::string formattedTimeFromTimeInterval(int64_t interval);

    // Descriptive texts ("刚刚", "5分钟前", ...), measured from now
    static std::string timeIntervalDescription(Date date);
    static std::string formattedDateDescription(Date date);
    static std::string minuteDescription(Date date);

    // Whole units between two dates, cut toward zero: date - other (After) or other - date (Before).
    static int64_t minutesAfterDate(Date date, Date other);
    static int64_t hoursAfterDate(Date date, Date other);
    static int64_t daysAfterDate(Date date, Date other);
    static int64_t minutesBeforeDate(Date date, Date other);
    static int64_t hoursBeforeDate(Date date, Date other);
    static int64_t daysBeforeDate(Date date, Date other);

    // Dates relative to now
    static Date dateWithDaysFromNow(int64_t days);
    static Date dateWithDaysBeforeNow(int64_t days);
    static Date dateTomorrow();
    static Date dateYesterday();
    static Date dateWithHoursFromNow(int64_t hours);
    static Date dateWithHoursBeforeNow(int64_t hours);
    static Date dateWithMinutesFromNow(int64_t minutes);
    static Date dateWithMinutesBeforeNow(int64_t minutes);

    // Dates relative to a date (days are 86400 s, whatever the calendar says)
    static Date dateByAddingDays(Date date, int64_t days);
    static Date dateBySubtractingDays(Date date, int64_t days);
    static Date dateByAddingHours(Date date, int64_t hours);
    static Date dateBySubtractingHours(Date date, int64_t hours);
    static Date dateByAddingMinutes(Date date, int64_t minutes);
    static Date dateBySubtractingMinutes(Date date, int64_t minutes);
    static Date dateAtStartOfDay(Date date);

    // Comparisons (calendar ones in local time)
    static bool isEqualToDateIgnoringTime(Date date, Date other);
    static bool isToday(Date date);
    static bool isTomorrow(Date date);
    static bool isYesterday(Date date);
    static bool isSameWeekAsDate(Date date, Date other);
    static bool isThisWeek(Date date);
    static bool isNextWeek(Date date);
    static bool isLastWeek(Date date);
    static bool isSameMonthAsDate(Date date, Date other);
    static bool isThisMonth(Date date);
    static bool isSameYearAsDate(Date date, Date other);
    static bool isThisYear(Date date);
    static bool isNextYear(Date date);
    static bool isLastYear(Date date);
    static bool isEarlierThanDate(Date date, Date other);
    static bool isLaterThanDate(Date date, Date other);
    static bool isInFuture(Date date);
    static bool isInPast(Date date);
    static bool isTypicallyWeekend(Date date);
    static bool isTypicallyWorkday(Date date);

    // Calendar distances
    // The calendar offset from `other` to `date`, largest unit first (1 month 2 days, ...); every
    // field carries the sign of the offset.
    using Offset = Calendar::Offset;
    static Offset componentsWithOffsetFromDate(Date date, Date other);
    // Whole days elapsed from `date` to `other` on the local clock, cut toward zero.
    static int64_t distanceInDaysToDate(Date date, Date other);

    // Components, local time
    static int nearestHour();
    static int hour(Date date);
    static int minute(Date date);
    static int seconds(Date date);
    static int day(Date date);
    static int month(Date date);
    static int week(Date date);        // week of the year, weeks starting on Sunday, 1 for the one of 1 January
    static int weekday(Date date);     // 1 Sunday ... 7 Saturday
    static int nthWeekday(Date date);  // 1 for the month's first such weekday, ...
    static int64_t year(Date date);
};
