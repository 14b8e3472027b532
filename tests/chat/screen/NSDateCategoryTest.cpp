/*
 * Checks the date helpers against a manual clock: time-row strings, the descriptive texts,
 * whole-unit differences, calendar comparisons and components, and the default formatter. Each
 * test picks a locale with Clock::setLocale and, where it matters, a zone with Clock::setTimeZone.
 * It does this before it builds moments with local() or moves the clock with setNow, because both
 * read the current zone. The expected rows follow one rule that the cases trace: hours from the
 * start of today, cut toward zero, choose between a bare time, the yesterday prefix and a full
 * date.
 */
#include "chat/screen/NSDateCategory.h"
#include "chat/screen/NSDateFormatterCategory.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The clock stands at 2026-12-12 09:00 (a Saturday) in Asia/Shanghai.
class NSDateCategoryTest : public ManualClockTest {
protected:
    // A moment given as local time in the platform's zone, "yyyy-MM-dd HH:mm:ss".
    static Date local(const std::string& text)
    {
        // Parses in whatever zone is current, so a zone change must come before building the
        // moments it should govern.
        auto date = DateFormatter("yyyy-MM-dd HH:mm:ss").dateFromString(text);
        // A bad string fails the test here but still yields a default Date, so the caller's own
        // check then fails against that value.
        EXPECT_TRUE(date.has_value()) << text;
        return date.value_or(Date {});
    }
    // Pins the manual clock to that local moment in the current zone, which is why the zone is set
    // before each call.
    static void setNow(const std::string& text) { Clock::setManual(local(text).secondsSince1970); }
};

struct TimeRowCase {
    const char* moment;
    const char* expected;
};

TEST_F(NSDateCategoryTest, TimeRowsOnA24HourClock)
{
    Clock::setLocale("en_GB");
    // Trace for 23:30 on the 11th: it lies 0.5 h before today's midnight, which cuts toward zero
    // to h = 0, so only the time shows. 23:00 is a full hour before, so h = -1 and the row gets
    // the yesterday prefix. Today reaches up to h = 24 and yesterday down to h = -24.
    const TimeRowCase cases[] = {
        { "2026-12-12 09:05:00", "09:05" },
        { "2026-12-12 00:00:00", "00:00" },              // midnight today
        { "2026-12-11 23:30:00", "23:30" },              // within the hour before midnight: h = 0
        { "2026-12-11 23:00:01", "23:00" },
        { "2026-12-11 23:00:00", "昨天 23:00" },         // exactly an hour before midnight: h = -1
        { "2026-12-11 22:59:00", "昨天 22:59" },
        { "2026-12-10 23:30:00", "昨天 23:30" },         // h = -24
        { "2026-12-10 22:59:00", "2026-12-10 22:59" },   // h = -25
        { "2026-12-13 00:30:00", "00:30" },              // tomorrow, h = 24
        { "2026-12-13 01:00:00", "2026-12-13 01:00" },   // h = 25
        { "2026-12-10 09:00:00", "2026-12-10 09:00" },   // two days old
    };
    // Each moment goes into the failure message so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(NSDateCategory::formattedTime(local(c.moment)), c.expected) << c.moment;
}

// en_US keeps a 12-hour clock in its locale data; the patterns come from the string table.
TEST_F(NSDateCategoryTest, TimeRowsOnA12HourClockNameThePartOfTheDay)
{
    Clock::setLocale("en_US");
    // The expected words split the day at 07:00 and 12:00 (06:59 against 07:00, 11:59 against
    // 12:00), with 18:00 in a fourth period. Rows outside today and yesterday still fall back to
    // the 24-hour full date in this locale.
    const TimeRowCase cases[] = {
        { "2026-12-12 00:10:00", "凌晨12:10" },
        { "2026-12-12 06:59:00", "凌晨6:59" },
        { "2026-12-12 07:00:00", "上午7:00" },
        { "2026-12-12 11:59:00", "上午11:59" },
        { "2026-12-12 12:00:00", "下午12:00" },
        { "2026-12-12 18:00:00", "晚上6:00" },
        { "2026-12-13 00:30:00", "晚上12:30" },          // h = 24 still counts as the evening
        { "2026-12-11 10:00:00", "昨天 AM10:00" },       // the day period in the locale's words
        { "2026-12-10 09:00:00", "2026-12-10 09:00" },
        { "2026-12-14 09:00:00", "2026-12-14 09:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSDateCategory::formattedTime(local(c.moment)), c.expected) << c.moment;
}

// zh_CN's best pattern for "j" is "H时": Chinese time rows show the 24-hour clock.
TEST_F(NSDateCategoryTest, ChineseTimeRowsUseThe24HourClock)
{
    Clock::setLocale("zh_CN");
    EXPECT_EQ(NSDateCategory::formattedTime(local("2026-12-12 09:00:00")), "09:00");
    EXPECT_EQ(NSDateCategory::formattedTime(local("2026-12-12 20:15:00")), "20:15");
    // 20:15 on the 11th is 3 h 45 min before midnight, so h = -3 and the row takes the yesterday
    // prefix with the 24-hour time.
    EXPECT_EQ(NSDateCategory::formattedTime(local("2026-12-11 20:15:00")), "昨天 20:15");
}

// The same wall-clock times on 8 March 2026, a day of 24 hours in Shanghai and one of 23 in Havana,
// whose clocks skip from 00:00 to 01:00: there the day begins at 01:00.
TEST_F(NSDateCategoryTest, TimeRowsOnADayWhoseMidnightIsSkipped)
{
    Clock::setLocale("en_GB");
    struct Case {
        const char* moment;
        const char* shanghai;
        const char* havana;
    };
    // In Havana, 23:30 on the 7th is only 30 real minutes before the 01:00 start of the 8th, so h
    // = 0 there as in Shanghai. 02:00 on the 9th is 25 real hours past that start and shows its
    // date in both zones.
    const Case cases[] = {
        { "2026-03-08 09:05:00", "09:05", "09:05" },
        { "2026-03-08 00:00:00", "00:00", "01:00" },  // Havana has no 00:00 that day
        { "2026-03-07 23:30:00", "23:30", "23:30" },
        { "2026-03-07 23:00:00", "昨天 23:00", "昨天 23:00" },
        { "2026-03-07 22:59:00", "昨天 22:59", "昨天 22:59" },
        { "2026-03-06 23:30:00", "昨天 23:30", "昨天 23:30" },
        { "2026-03-06 22:59:00", "2026-03-06 22:59", "2026-03-06 22:59" },
        { "2026-03-09 00:30:00", "00:30", "00:30" },
        { "2026-03-09 01:00:00", "2026-03-09 01:00", "01:00" },  // 24 hours after Havana's 01:00
        { "2026-03-09 02:00:00", "2026-03-09 02:00", "2026-03-09 02:00" },
    };
    // Both zones run the same cases; only the rows around the skipped midnight differ.
    for (const char* zone : { "Asia/Shanghai", "America/Havana" }) {
        ASSERT_TRUE(Clock::setTimeZone(zone));
        setNow("2026-03-08 09:00:00");
        bool havana = std::string(zone) == "America/Havana";
        for (const auto& c : cases)
            EXPECT_EQ(NSDateCategory::formattedTime(local(c.moment)), havana ? c.havana : c.shanghai) << zone << " " << c.moment;
        // The start of the day is the first moment that exists on it, 01:00 in Havana; the Havana
        // rows above agree with hours counted from that start.
        EXPECT_EQ(NSDateCategory::dateAtStartOfDay(local("2026-03-08 12:00:00")), local(havana ? "2026-03-08 01:00:00" : "2026-03-08 00:00:00")) << zone;
    }
}

TEST_F(NSDateCategoryTest, TodayStaysTodayAcrossTheYearsEnd)
{
    Clock::setLocale("en_GB");
    // Six days straddle 1 January, and on each one its own 00:05 and 23:50 must still count as
    // today.
    for (const char* day : { "2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02", "2027-01-03" }) {
        setNow(std::string(day) + " 12:00:00");
        EXPECT_EQ(NSDateCategory::formattedTime(local(std::string(day) + " 00:05:00")), "00:05") << day;
        EXPECT_EQ(NSDateCategory::formattedTime(local(std::string(day) + " 23:50:00")), "23:50") << day;
    }
    // From 10:00 on 1 January, 20:00 on 31 December is 4 h before midnight (h = -4, yesterday),
    // and 20:00 on 30 December is 28 h before (h = -28, full date).
    setNow("2027-01-01 10:00:00");
    EXPECT_EQ(NSDateCategory::formattedTime(local("2026-12-31 20:00:00")), "昨天 20:00");
    EXPECT_EQ(NSDateCategory::formattedTime(local("2026-12-30 20:00:00")), "2026-12-30 20:00");
}

TEST_F(NSDateCategoryTest, TheTimeZoneDecidesTodayAndYesterday)
{
    Clock::setLocale("en_GB");
    // 2026-12-11 14:00 UTC, with the clock at 2026-12-12 01:00 UTC.
    Date message { kStartTime - 11 * 3600 };
    // In the default zone, eight hours ahead of UTC, the message is 22:00 on the 11th while the
    // clock reads 09:00 on the 12th.
    EXPECT_EQ(NSDateCategory::formattedTime(message), "昨天 22:00");  // east: 22:00 of the day before
    ASSERT_TRUE(Clock::setTimeZone("America/New_York"));
    // In New York, five hours behind UTC in December, the message is 09:00 on the 11th and the
    // clock reads 20:00 on the 11th: the same day.
    EXPECT_EQ(NSDateCategory::formattedTime(message), "09:00");        // west: the morning of today
}

TEST_F(NSDateCategoryTest, StampsAboveTheThresholdAreMilliseconds)
{
    // 1.42e12 is read as milliseconds and 1.42e9 as seconds, so both give one Date. 1.4e11 stays
    // seconds, so the cut-off lies between 1.4e11 and 1.42e12.
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(1.42e12),
              NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(1.42e9));
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(1.42e12).secondsSince1970, 1.42e9);
    EXPECT_EQ(NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(1.4e11).secondsSince1970, 1.4e11);
    // The reverse call turns 1.42e9 seconds into 1.42e12 milliseconds.
    EXPECT_EQ(NSDateCategory::timeIntervalSince1970InMilliSecond(Date { 1.42e9 }), 1.42e12);

    Clock::setLocale("en_GB");
    // 300000 ms is five minutes after kStartTime, which is 09:00 local, hence 09:05.
    EXPECT_EQ(NSDateCategory::formattedTimeFromTimeInterval(int64_t(kStartTime) * 1000 + 300000), "09:05");
}

TEST_F(NSDateCategoryTest, WholeUnitsAreCutTowardZero)
{
    Date now { kStartTime };
    EXPECT_EQ(NSDateCategory::minutesAfterDate(Date { kStartTime + 60 }, now), 1);  // exactly 60 s
    EXPECT_EQ(NSDateCategory::minutesAfterDate(Date { kStartTime + 59.9 }, now), 0);
    // 5400 s is 1.5 h earlier. Cutting toward zero gives -1, where rounding down would give -2,
    // and the Before variant flips the sign to 1.
    EXPECT_EQ(NSDateCategory::hoursAfterDate(Date { kStartTime - 5400 }, now), -1);
    EXPECT_EQ(NSDateCategory::hoursBeforeDate(Date { kStartTime - 5400 }, now), 1);
    // 86399 s is one second short of a day, so zero whole days.
    EXPECT_EQ(NSDateCategory::daysAfterDate(Date { kStartTime + 86399 }, now), 0);
    EXPECT_EQ(NSDateCategory::daysBeforeDate(Date { kStartTime - 2 * 86400 }, now), 2);
    EXPECT_EQ(NSDateCategory::minutesBeforeDate(Date { kStartTime + 120 }, now), -2);
    // Far outside any calendar the count stays a number, never an overflow.
    EXPECT_GT(NSDateCategory::hoursAfterDate(Date { 1e300 }, now), 0);
    // A NaN moment is expected to give 0 rather than some arbitrary count.
    EXPECT_EQ(NSDateCategory::hoursAfterDate(Date { std::nan("") }, now), 0);
}

TEST_F(NSDateCategoryTest, DescriptiveTexts)
{
    Clock::setLocale("zh_CN");
    auto ago = [](double seconds) { return Date { kStartTime - seconds }; };
    // The cases trace the thresholds in seconds: under 60 s reads as just now, 60 to 3599 s as
    // minutes, and from 3600 s as hours (21599 s cuts to 5). Eight hours back, which is 01:00
    // today, the text switches to the today prefix with a time.
    EXPECT_EQ(NSDateCategory::formattedDateDescription(ago(59)), "刚刚");
    EXPECT_EQ(NSDateCategory::formattedDateDescription(ago(60)), "1分钟前");
    EXPECT_EQ(NSDateCategory::formattedDateDescription(ago(3599)), "59分钟前");
    EXPECT_EQ(NSDateCategory::formattedDateDescription(ago(3600)), "1小时前");
    EXPECT_EQ(NSDateCategory::formattedDateDescription(ago(21599)), "5小时前");
    EXPECT_EQ(NSDateCategory::formattedDateDescription(ago(8 * 3600)), "今天 01:00");
    EXPECT_EQ(NSDateCategory::formattedDateDescription(local("2026-12-11 20:00:00")), "昨天 20:00");
    EXPECT_EQ(NSDateCategory::formattedDateDescription(local("2026-12-09 20:00:00")), "2026-12-09 20:00");

    EXPECT_EQ(NSDateCategory::timeIntervalDescription(ago(30)), "刚刚");
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(ago(90)), "1分钟前");
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(ago(2 * 3600 + 100)), "2小时前");
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(ago(3 * 86400)), "3天前");
    // 100 days before 12 December is 3 September, shown as month and day. 2 × 31536000 s is two
    // 365-day years, and 5 s more still reads as two years.
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(ago(100 * 86400)), "09月03日");
    EXPECT_EQ(NSDateCategory::timeIntervalDescription(ago(2 * 31536000 + 5)), "2年前");

    // Unlike the time rows, these expect a period word with a 12-hour time in zh_CN. 9 December,
    // three days back, is named by its weekday; 2 December, ten days back, gets the full date.
    EXPECT_EQ(NSDateCategory::minuteDescription(ago(0)), "上午9:00");
    EXPECT_EQ(NSDateCategory::minuteDescription(local("2026-12-11 20:00:00")), "昨天 下午8:00");
    EXPECT_EQ(NSDateCategory::minuteDescription(local("2026-12-09 20:00:00")), "星期三 下午8:00");
    EXPECT_EQ(NSDateCategory::minuteDescription(local("2026-12-02 08:00:00")), "2026-12-02 上午8:00");
}

TEST_F(NSDateCategoryTest, ComparisonsAndComponentsFollowTheLocalCalendar)
{
    Date now { kStartTime };
    EXPECT_TRUE(NSDateCategory::isToday(local("2026-12-12 00:00:00")));
    EXPECT_TRUE(NSDateCategory::isYesterday(local("2026-12-11 23:59:59")));
    EXPECT_TRUE(NSDateCategory::isTomorrow(local("2026-12-13 00:00:00")));
    // "now" is a Saturday, so a weekend; 14 December is a Monday.
    EXPECT_TRUE(NSDateCategory::isTypicallyWeekend(now));
    EXPECT_TRUE(NSDateCategory::isTypicallyWorkday(local("2026-12-14 09:00:00")));
    // The cases put the start of the week on Sunday: 6 December begins the week of Saturday the
    // 12th, and 13 December opens the next.
    EXPECT_TRUE(NSDateCategory::isThisWeek(local("2026-12-06 09:00:00")));  // the Sunday it began with
    EXPECT_FALSE(NSDateCategory::isThisWeek(local("2026-12-13 09:00:00")));
    EXPECT_TRUE(NSDateCategory::isNextWeek(local("2026-12-13 09:00:00")));
    EXPECT_TRUE(NSDateCategory::isLastWeek(local("2026-12-05 09:00:00")));
    // A week that spans the new year is one week.
    EXPECT_TRUE(NSDateCategory::isSameWeekAsDate(local("2026-12-31 09:00:00"), local("2027-01-01 09:00:00")));
    // 26 December is a Saturday and the 27th a Sunday, so they fall in different weeks. 31
    // December and 1 January are a Thursday and a Friday of one week.
    EXPECT_FALSE(NSDateCategory::isSameWeekAsDate(local("2026-12-26 09:00:00"), local("2026-12-27 09:00:00")));
    EXPECT_TRUE(NSDateCategory::isThisMonth(local("2026-12-01 00:00:00")));
    EXPECT_FALSE(NSDateCategory::isThisMonth(local("2025-12-12 09:00:00")));
    EXPECT_TRUE(NSDateCategory::isNextYear(local("2027-01-01 00:00:00")));
    EXPECT_TRUE(NSDateCategory::isLastYear(local("2025-12-31 23:59:59")));
    EXPECT_TRUE(NSDateCategory::isInPast(Date { kStartTime - 1 }));
    EXPECT_TRUE(NSDateCategory::isInFuture(Date { kStartTime + 1 }));
    EXPECT_FALSE(NSDateCategory::isInFuture(now));

    EXPECT_EQ(NSDateCategory::dateAtStartOfDay(now), local("2026-12-12 00:00:00"));
    // Yesterday here is exactly 86400 s back.
    EXPECT_EQ(NSDateCategory::dateYesterday().secondsSince1970, kStartTime - 86400);
    EXPECT_EQ(NSDateCategory::dateWithMinutesBeforeNow(90).secondsSince1970, kStartTime - 5400);
    EXPECT_EQ(NSDateCategory::nearestHour(), 9);
    // Sunday counts as 1, so Saturday is 7. 12 December is the month's second Saturday, after the
    // 5th, hence nthWeekday 2.
    EXPECT_EQ(NSDateCategory::weekday(now), 7);
    EXPECT_EQ(NSDateCategory::nthWeekday(now), 2);
    EXPECT_EQ(NSDateCategory::week(now), 50);
    // With Sunday-start weeks and 1 January 2026 a Thursday, week 1 runs from 1 to 3 January and
    // Sunday the 4th opens week 2; counting on, 6 December opens week 50.
    EXPECT_EQ(NSDateCategory::week(local("2026-01-03 09:00:00")), 1);
    EXPECT_EQ(NSDateCategory::week(local("2026-01-04 09:00:00")), 2);
    EXPECT_EQ(NSDateCategory::year(now), 2026);
    EXPECT_EQ(NSDateCategory::hour(now), 9);

    Date earlier = local("2026-10-10 06:58:57");
    // The fields run years, months, days, hours, minutes, seconds. From 06:58:57 on 10 October to
    // 09:00:00 on 12 December is 2 months, 2 days, 2 h, 1 min and 3 s, and swapping the dates
    // negates each field.
    EXPECT_EQ(NSDateCategory::componentsWithOffsetFromDate(now, earlier), (NSDateCategory::Offset { 0, 2, 2, 2, 1, 3 }));
    EXPECT_EQ(NSDateCategory::componentsWithOffsetFromDate(earlier, now), (NSDateCategory::Offset { 0, -2, -2, -2, -1, -3 }));
    // From 31 January a month on is the end of February.
    EXPECT_EQ(NSDateCategory::componentsWithOffsetFromDate(local("2027-03-01 00:00:00"), local("2026-01-31 00:00:00")),
              (NSDateCategory::Offset { 1, 1, 1, 0, 0, 0 }));
    // 10 October to 12 December is 31 + 30 + 2 = 63 days, counted from the first argument to the
    // second.
    EXPECT_EQ(NSDateCategory::distanceInDaysToDate(earlier, now), 63);
    EXPECT_EQ(NSDateCategory::distanceInDaysToDate(now, earlier), -63);
}

TEST_F(NSDateCategoryTest, DefaultFormatterShowsSeconds)
{
    EXPECT_EQ(NSDateFormatterCategory::defaultDateFormatter().dateFormat(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(NSDateFormatterCategory::defaultDateFormatter().stringFromDate(Date { kStartTime + 7 }), "2026-12-12 09:00:07");
}

}  // namespace
