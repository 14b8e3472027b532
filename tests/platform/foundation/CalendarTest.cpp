#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CalendarTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Clock::setTimeZone("UTC");
        Clock::setLocale("zh_CN");
    }

    static std::string shown(Date date) { return DateFormatter("yyyy-MM-dd HH:mm").stringFromDate(date); }
};

// Days as the zone's clocks make them: a change that skips midnight starts the day at 01:00, one
// that moves the clocks back makes a day of 25 hours.
TEST_F(CalendarTest, DaysStartAndLastAsTheZoneMakesThem)
{
    struct Case {
        const char* zone;
        const char* day;
        const char* start;
        int hours;
    };
    const Case cases[] = {
        { "Asia/Shanghai", "2026-12-12", "2026-12-12 00:00", 24 },
        { "America/Havana", "2026-03-08", "2026-03-08 01:00", 23 },    // 00:00 -> 01:00
        { "America/Santiago", "2026-09-06", "2026-09-06 01:00", 23 },  // 00:00 -> 01:00
        { "Asia/Beirut", "2026-03-29", "2026-03-29 01:00", 23 },       // east of UTC, 00:00 -> 01:00
        { "Europe/Berlin", "2026-03-29", "2026-03-29 00:00", 23 },     // 02:00 -> 03:00
        { "Europe/Berlin", "2026-10-25", "2026-10-25 00:00", 25 },     // 03:00 -> 02:00
        { "America/Havana", "2026-11-01", "2026-11-01 00:00", 25 },    // 01:00 -> 00:00: the first 00:00
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Clock::setTimeZone(c.zone)) << c.zone;
        auto parsed = DateFormatter("yyyy-MM-dd").dateFromString(c.day);
        ASSERT_TRUE(parsed) << c.zone << " " << c.day;
        EXPECT_EQ(shown(*parsed), c.start) << c.zone << " " << c.day;

        Date start = Calendar::startOfDay(Date { parsed->secondsSince1970 + 12 * 3600 });
        EXPECT_EQ(start, *parsed) << c.zone << " " << c.day;
        Date nextStart = Calendar::startOfDay(Date { start.secondsSince1970 + 36 * 3600 });
        EXPECT_EQ((nextStart.secondsSince1970 - start.secondsSince1970) / 3600, c.hours) << c.zone << " " << c.day;

        Date lastSecond { nextStart.secondsSince1970 - 1 };
        EXPECT_TRUE(Calendar::isSameDay(start, lastSecond)) << c.zone << " " << c.day;
        EXPECT_EQ(Calendar::calendarDaysBetween(lastSecond, nextStart), 1) << c.zone << " " << c.day;
        EXPECT_EQ(Calendar::components(start).day, Calendar::components(lastSecond).day) << c.zone << " " << c.day;
    }
}

TEST_F(CalendarTest, CalendarDaysFollowTheLocalDay)
{
    ASSERT_TRUE(Clock::setTimeZone("Asia/Shanghai"));
    constexpr double saturdayNoon = 1797079672;     // 2026-12-12 20:47:52 in Shanghai
    Date evening { saturdayNoon };
    Date nextMorning { saturdayNoon + 4 * 3600 };  // 00:47 the next local day, still 12 Dec in UTC
    EXPECT_EQ(Calendar::startOfDay(evening).secondsSince1970, 1797033600 - 8 * 3600);
    EXPECT_FALSE(Calendar::isSameDay(evening, nextMorning));
    EXPECT_TRUE(Calendar::isSameDay(evening, Date { saturdayNoon - 20 * 3600 }));
    EXPECT_EQ(Calendar::calendarDaysBetween(evening, nextMorning), 1);
    EXPECT_EQ(Calendar::calendarDaysBetween(nextMorning, evening), -1);
    // Across a year end and a leap day.
    EXPECT_EQ(Calendar::calendarDaysBetween(Date { 1703980800 }, Date { 1709251200 }), 61);  // 2023-12-31 .. 2024-03-01

    ASSERT_TRUE(Clock::setTimeZone("UTC"));
    EXPECT_TRUE(Calendar::isSameDay(evening, nextMorning));
}

// Each thread keeps ICU's calendar and formatters made for the zone and locale of the moment; a thread
// that made them before a change must not go on with the old ones.
TEST_F(CalendarTest, AnotherThreadFollowsChangesOfZoneAndLocale)
{
    DispatchQueue queue("calendar-test");
    auto onQueue = [&queue](Date date) {
        std::string text;
        queue.sync([&] { text = DateFormatter("yyyy-MM-dd HH:mm a").stringFromDate(date) + " " +
                                std::to_string(Calendar::components(date).hour); });
        return text;
    };
    Date date { 1797079672 };  // 2026-12-12 12:47:52 UTC
    ASSERT_TRUE(Clock::setTimeZone("Asia/Shanghai"));
    EXPECT_EQ(onQueue(date), "2026-12-12 20:47 下午 20");
    ASSERT_TRUE(Clock::setTimeZone("America/Havana"));
    Clock::setLocale("en_US");
    EXPECT_EQ(onQueue(date), "2026-12-12 07:47 AM 7");
}

// Dates no calendar shows still get components and a day, never a failure.
TEST_F(CalendarTest, DatesFarOutsideAnyCalendarAreHeldInRange)
{
    ASSERT_TRUE(Clock::setTimeZone("Asia/Shanghai"));
    EXPECT_EQ(Calendar::components(Date { std::nan("") }).year, 1970);
    EXPECT_GT(Calendar::components(Date { 1e300 }).year, 100000);
    EXPECT_LT(Calendar::components(Date { -1e300 }).year, -100000);
    EXPECT_EQ(Calendar::components(Date { -62167219200 - 8 * 3600 }).year, 0);  // 1 BC
    EXPECT_LE(Calendar::startOfDay(Date { 1e300 }).secondsSince1970, 1e13);
}

}  // namespace
