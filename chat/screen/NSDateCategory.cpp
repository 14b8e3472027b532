/*
 * Turns message stamps into the texts of chat time rows and "how long ago" texts, and answers date
 * and calendar questions. A stamp becomes a Date by its size, milliseconds or seconds. Texts and
 * some date patterns come from the main bundle's string table under the keys "NSDateCategory.text"
 * plus a number, and are filled by a formatter of the file's own rather than printf. Whole-unit
 * differences use fixed lengths (a month of 30 days, a year of 365) cut toward zero, while day,
 * week, month and year questions go to Calendar. Each function relative to now reads the clock
 * again when it is called.
 */
#include "chat/screen/NSDateCategory.h"

#include "chat/screen/NSDateFormatterCategory.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double secondsPerMinute = 60;
constexpr double secondsPerHour = 3600;
constexpr double secondsPerDay = 86400;
constexpr double secondsPerWeek = 604800;
// Fixed lengths, so a 31-day-old date already counts as past a month, whatever the calendar month.
constexpr double secondsPerMonth = 2592000;   // 30 days
constexpr double secondsPerYear = 31536000;   // 365 days
// Above this a stamp is taken as milliseconds: no message is dated in 6406 (seconds) or before 1974
// (milliseconds).
constexpr double millisecondThreshold = 1.4e11;

// Used beyond a day from today's midnight, when the string table lacks a pattern, and for older
// dates in formattedDateDescription.
const char* const fullDatePattern = "yyyy-MM-dd HH:mm";

Date now()
{
    return Date { Clock::now() };
}

// `seconds` / `unit` cut toward zero, held inside the 64-bit range for dates far out of any calendar.
int64_t wholeUnits(double seconds, double unit)
{
    // Truncation, not floor: -90 s in minutes is -1.5, giving -1 rather than -2.
    double units = std::trunc(seconds / unit);
    // A NaN quotient, from a NaN date, cannot be converted to an integer, so it counts as zero
    // units.
    if (std::isnan(units))
        return 0;
    // Kept below 2^63 (about 9.22e18) so the conversion stays in range; infinities are clamped
    // here too.
    constexpr double limit = 9e18;
    return int64_t(std::clamp(units, -limit, limit));
}

std::string localized(int number)
{
    // Text number 2, for example, is looked up under "NSDateCategory.text2".
    return Bundle::mainBundle().localizedStringForKey("NSDateCategory.text" + std::to_string(number), "");
}

// A date pattern of the string table. A table without the text would leave a time row blank, so the
// full date stands in for it.
std::string localizedPattern(int number)
{
    std::string pattern = localized(number);
    return pattern.empty() ? fullDatePattern : pattern;
}

std::string formatted(Date date, const std::string& pattern)
{
    // The formatter is built for the pattern by NSDateFormatterCategory.
    return NSDateFormatterCategory::dateFormatterWithFormat(pattern).stringFromDate(date);
}

// The format of the string table with its first conversion ("%d", "%.1f", "%@") replaced by
// `argument`, and "%%" read as a percent sign. The table's texts are filled here, never handed to
// printf, so a text whose conversion does not match its argument cannot misread memory.
std::string filled(const std::string& format, const std::string& argument)
{
    std::string text;
    bool done = false;
    // Trace: "%d分钟前" with "5" finds 'd' right after '%', appends "5", jumps past it, then copies
    // the rest, giving "5分钟前".
    for (size_t i = 0; i < format.size(); ++i) {
        // A lone '%' as the last character is copied as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            text += format[i];
            continue;
        }
        if (format[i + 1] == '%') {
            text += '%';
            ++i;
            continue;
        }
        // Flags, width and precision between '%' and the conversion letter, as in "%.1f", are
        // skipped with it.
        size_t end = format.find_first_of("@diouxXeEfFgGs", i + 1);
        if (end == std::string::npos) {
            // A '%' with no conversion letter after it ends the filling: the rest is copied
            // verbatim.
            text += format.substr(i);
            break;
        }
        // Only the first conversion takes the argument; any later conversion is dropped without
        // text.
        if (!done)
            text += argument;
        done = true;
        i = end;
    }
    return text;
}

// Numbers of the descriptive texts are shown whole: "1分钟前", never "1.508333分钟前".
std::string filledNumber(int textNumber, double value)
{
    // 2.5 minutes becomes "2": the value is cut toward zero before it is written.
    return filled(localized(textNumber), std::to_string(wholeUnits(value, 1)));
}

}  // namespace

// ---- Stamps ------------------------------------------------------------------------------------

Date NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double interval)
{
    // 1.7e12 (milliseconds) becomes 1.7e9 seconds, while 1.7e9 (seconds) is kept, so both stamps
    // give the same date.
    return Date { interval > millisecondThreshold ? interval / 1000 : interval };
}

double NSDateCategory::timeIntervalSince1970InMilliSecond(Date date)
{
    // The way back always gives milliseconds, whatever unit the stamp came in.
    return date.secondsSince1970 * 1000;
}

// ---- Time-row texts ----------------------------------------------------------------------------

std::string NSDateCategory::formattedTime(Date date)
{
    // Hours are counted from today's midnight and cut toward zero. Trace: yesterday 20:00 gives -4
    // and pattern 8 (13 on a 12-hour clock); today 15:00 gives 15 and pattern 11 on a 12-hour
    // clock; two days ago at noon gives -36 and the full date.
    Date midnight = Calendar::startOfDay(now());
    int64_t hours = hoursAfterDate(date, midnight);
    bool twelveHour = DateFormatter::localeUses12HourClock();
    std::string pattern;
    if (hours > 24 || hours < -24)
        pattern = fullDatePattern;
    else if (hours < 0)
        pattern = localizedPattern(twelveHour ? 13 : 8);
    else if (!twelveHour)
        pattern = "HH:mm";
    else if (hours <= 6)
        pattern = localizedPattern(9);
    else if (hours <= 11)
        pattern = localizedPattern(10);
    else if (hours <= 17)
        pattern = localizedPattern(11);
    else
        pattern = localizedPattern(12);
    return formatted(date, pattern);
}

std::string NSDateCategory::formattedTimeFromTimeInterval(int64_t interval)
{
    // Passed on as a double so that the threshold can tell milliseconds from seconds.
    return formattedTime(dateWithTimeIntervalInMilliSecondSince1970(double(interval)));
}

// ---- Descriptive texts -------------------------------------------------------------------------

std::string NSDateCategory::timeIntervalDescription(Date date)
{
    // Negative for past dates; any future date, like one less than a minute old, gets text 1.
    double s = date.secondsSince1970 - Clock::now();
    if (s > -secondsPerMinute)
        return localized(1);
    if (s > -secondsPerHour)
        return filledNumber(2, -s / secondsPerMinute);
    if (s > -secondsPerDay)
        return filledNumber(3, -s / secondsPerHour);
    if (s > -secondsPerMonth)
        return filledNumber(4, -s / secondsPerDay);
    // Between 30 and 365 days, text 5 serves as a date pattern, not as a format with a number.
    if (s > -secondsPerYear)
        return formatted(date, localized(5));
    return filledNumber(6, -s / secondsPerYear);
}

std::string NSDateCategory::formattedDateDescription(Date date)
{
    // A future date gives a negative count and so text 1.
    int64_t elapsed = wholeUnits(Clock::now() - date.secondsSince1970, 1);
    if (elapsed <= 59)
        return localized(1);
    if (elapsed <= 3599)
        return filled(localized(2), std::to_string(elapsed / 60));
    // Trace: 7200 s gives text 3 with "2"; from 21600 s (six hours) on, calendar days decide.
    if (elapsed <= 21599)
        return filled(localized(3), std::to_string(elapsed / 3600));
    // A day count of 0 or 1 gets text 14 or 7 with the clock time; any other count, negative
    // included, gets the full date.
    int64_t days = Calendar::calendarDaysBetween(date, now());
    if (days == 0)
        return filled(localized(14), formatted(date, "HH:mm"));
    if (days == 1)
        return filled(localized(7), formatted(date, "HH:mm"));
    return formatted(date, fullDatePattern);
}

std::string NSDateCategory::minuteDescription(Date date)
{
    int64_t days = Calendar::calendarDaysBetween(date, now());
    // "a" is the pattern letter for the AM/PM marker, so the 12-hour time carries it.
    if (days == 0)
        return formatted(date, "ah:mm");
    if (days == 1)
        return filled(localized(7), formatted(date, "ah:mm"));
    // Counts below 7 include negative ones, so such dates also get the weekday name.
    if (days < 7)
        return formatted(date, "EEEE ah:mm");
    return formatted(date, "yyyy-MM-dd ah:mm");
}

// ---- Whole units between dates -----------------------------------------------------------------

int64_t NSDateCategory::minutesAfterDate(Date date, Date other)
{
    // Date minus other: 150 s after gives 2, 150 s before gives -2.
    return wholeUnits(date.secondsSince1970 - other.secondsSince1970, secondsPerMinute);
}

int64_t NSDateCategory::hoursAfterDate(Date date, Date other)
{
    return wholeUnits(date.secondsSince1970 - other.secondsSince1970, secondsPerHour);
}

int64_t NSDateCategory::daysAfterDate(Date date, Date other)
{
    return wholeUnits(date.secondsSince1970 - other.secondsSince1970, secondsPerDay);
}

int64_t NSDateCategory::minutesBeforeDate(Date date, Date other)
{
    // The arguments are swapped: the whole minutes by which `date` lies before `other`.
    return minutesAfterDate(other, date);
}

int64_t NSDateCategory::hoursBeforeDate(Date date, Date other)
{
    return hoursAfterDate(other, date);
}

int64_t NSDateCategory::daysBeforeDate(Date date, Date other)
{
    return daysAfterDate(other, date);
}

// ---- Dates relative to now and to a date -------------------------------------------------------

Date NSDateCategory::dateWithDaysFromNow(int64_t days)
{
    return dateByAddingDays(now(), days);
}

Date NSDateCategory::dateWithDaysBeforeNow(int64_t days)
{
    return dateBySubtractingDays(now(), days);
}

Date NSDateCategory::dateTomorrow()
{
    return dateWithDaysFromNow(1);
}

Date NSDateCategory::dateYesterday()
{
    return dateWithDaysBeforeNow(1);
}

Date NSDateCategory::dateWithHoursFromNow(int64_t hours)
{
    return dateByAddingHours(now(), hours);
}

Date NSDateCategory::dateWithHoursBeforeNow(int64_t hours)
{
    return dateBySubtractingHours(now(), hours);
}

Date NSDateCategory::dateWithMinutesFromNow(int64_t minutes)
{
    return dateByAddingMinutes(now(), minutes);
}

Date NSDateCategory::dateWithMinutesBeforeNow(int64_t minutes)
{
    return dateBySubtractingMinutes(now(), minutes);
}

Date NSDateCategory::dateByAddingDays(Date date, int64_t days)
{
    // Fixed 86400-second days: adding days moves the instant, with no calendar adjustment of the
    // clock time.
    return Date { date.secondsSince1970 + double(days) * secondsPerDay };
}

Date NSDateCategory::dateBySubtractingDays(Date date, int64_t days)
{
    return dateByAddingDays(date, -days);
}

Date NSDateCategory::dateByAddingHours(Date date, int64_t hours)
{
    return Date { date.secondsSince1970 + double(hours) * secondsPerHour };
}

Date NSDateCategory::dateBySubtractingHours(Date date, int64_t hours)
{
    return dateByAddingHours(date, -hours);
}

Date NSDateCategory::dateByAddingMinutes(Date date, int64_t minutes)
{
    return Date { date.secondsSince1970 + double(minutes) * secondsPerMinute };
}

Date NSDateCategory::dateBySubtractingMinutes(Date date, int64_t minutes)
{
    return dateByAddingMinutes(date, -minutes);
}

Date NSDateCategory::dateAtStartOfDay(Date date)
{
    return Calendar::startOfDay(date);
}

// ---- Comparisons -------------------------------------------------------------------------------

bool NSDateCategory::isEqualToDateIgnoringTime(Date date, Date other)
{
    return Calendar::isSameDay(date, other);
}

bool NSDateCategory::isToday(Date date)
{
    return isEqualToDateIgnoringTime(date, now());
}

bool NSDateCategory::isTomorrow(Date date)
{
    return isEqualToDateIgnoringTime(date, dateTomorrow());
}

bool NSDateCategory::isYesterday(Date date)
{
    return isEqualToDateIgnoringTime(date, dateYesterday());
}

bool NSDateCategory::isSameWeekAsDate(Date date, Date other)
{
    if (week(date) != week(other))
        return false;
    // Week numbers repeat each year; requiring less than a week between the dates keeps week 5 of
    // two different years apart.
    return std::fabs(date.secondsSince1970 - other.secondsSince1970) < secondsPerWeek;
}

bool NSDateCategory::isThisWeek(Date date)
{
    return isSameWeekAsDate(date, now());
}

bool NSDateCategory::isNextWeek(Date date)
{
    // Next week is the week of the moment exactly seven days from now.
    return isSameWeekAsDate(date, Date { Clock::now() + secondsPerWeek });
}

bool NSDateCategory::isLastWeek(Date date)
{
    return isSameWeekAsDate(date, Date { Clock::now() - secondsPerWeek });
}

bool NSDateCategory::isSameMonthAsDate(Date date, Date other)
{
    Calendar::Components a = Calendar::components(date), b = Calendar::components(other);
    // The month number alone would match the same month of any year, so the year is compared too.
    return a.year == b.year && a.month == b.month;
}

bool NSDateCategory::isThisMonth(Date date)
{
    return isSameMonthAsDate(date, now());
}

bool NSDateCategory::isSameYearAsDate(Date date, Date other)
{
    return year(date) == year(other);
}

bool NSDateCategory::isThisYear(Date date)
{
    return isSameYearAsDate(date, now());
}

bool NSDateCategory::isNextYear(Date date)
{
    return year(date) == year(now()) + 1;
}

bool NSDateCategory::isLastYear(Date date)
{
    return year(date) + 1 == year(now());
}

bool NSDateCategory::isEarlierThanDate(Date date, Date other)
{
    return date < other;
}

bool NSDateCategory::isLaterThanDate(Date date, Date other)
{
    return date > other;
}

bool NSDateCategory::isInFuture(Date date)
{
    return isLaterThanDate(date, now());
}

bool NSDateCategory::isInPast(Date date)
{
    return isEarlierThanDate(date, now());
}

bool NSDateCategory::isTypicallyWeekend(Date date)
{
    int day = weekday(date);
    // Weekday numbers 1 and 7 count as weekend; every other number counts as a workday.
    return day == 1 || day == 7;
}

bool NSDateCategory::isTypicallyWorkday(Date date)
{
    return !isTypicallyWeekend(date);
}

// ---- Calendar distances ------------------------------------------------------------------------

NSDateCategory::Offset NSDateCategory::componentsWithOffsetFromDate(Date date, Date other)
{
    // Calendar::offset takes `other` first: the offset runs from `other` to `date`.
    return Calendar::offset(other, date);
}

int64_t NSDateCategory::distanceInDaysToDate(Date date, Date other)
{
    return Calendar::elapsedDays(date, other);
}

// ---- Components --------------------------------------------------------------------------------

int NSDateCategory::nearestHour()
{
    // Adding half an hour before taking the hour rounds to the nearest one: 10:29 gives 10, 10:30
    // gives 11.
    return hour(Date { Clock::now() + secondsPerHour / 2 });
}

int NSDateCategory::hour(Date date)
{
    return Calendar::components(date).hour;
}

int NSDateCategory::minute(Date date)
{
    return Calendar::components(date).minute;
}

int NSDateCategory::seconds(Date date)
{
    return Calendar::components(date).second;
}

int NSDateCategory::day(Date date)
{
    return Calendar::components(date).day;
}

int NSDateCategory::month(Date date)
{
    return Calendar::components(date).month;
}

int NSDateCategory::week(Date date)
{
    return Calendar::components(date).weekOfYear;
}

int NSDateCategory::weekday(Date date)
{
    return Calendar::components(date).weekday;
}

int NSDateCategory::nthWeekday(Date date)
{
    return Calendar::components(date).weekdayOrdinal;
}

int64_t NSDateCategory::year(Date date)
{
    return Calendar::components(date).year;
}
