#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

double systemSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Leaves the platform clock as every other test expects it: system time, UTC, zh_CN.
class ClockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Clock::setSystem();
        Clock::setTimeZone("UTC");
        Clock::setLocale("zh_CN");
    }
};

TEST_F(ClockTest, SystemClockFollowsRealTime)
{
    EXPECT_FALSE(Clock::isManual());
    const double before = systemSeconds();
    const double now = Clock::now();
    const double after = systemSeconds();
    EXPECT_LE(before, now);
    EXPECT_GE(after, now);

    Clock::advance(3600);  // no effect on the system clock
    EXPECT_LT(Clock::now(), systemSeconds() + 60);
}

TEST_F(ClockTest, ManualClockStandsStillUntilSetOrAdvanced)
{
    Clock::setManual(1797037200.25);
    EXPECT_TRUE(Clock::isManual());
    EXPECT_EQ(Clock::now(), 1797037200.25);
    EXPECT_EQ(Clock::now(), 1797037200.25);

    Clock::advance(1.5);
    EXPECT_EQ(Clock::now(), 1797037201.75);

    // Never backwards, never to a value that is not a time.
    for (double bad : {-10.0, 0.0, std::nan(""), std::numeric_limits<double>::infinity()})
        Clock::advance(bad);
    Clock::setManual(std::nan(""));
    EXPECT_EQ(Clock::now(), 1797037201.75);

    Clock::setManual(100);
    EXPECT_EQ(Clock::now(), 100);

    Clock::setSystem();
    EXPECT_FALSE(Clock::isManual());
    EXPECT_GT(Clock::now(), 1.7e9);
}

TEST_F(ClockTest, TimeZoneAndLocaleDefaultsAndSettings)
{
    EXPECT_EQ(Clock::timeZone(), "UTC");
    EXPECT_EQ(Clock::utcOffsetAt(1797037200), 0);
    EXPECT_EQ(Clock::locale(), "zh_CN");

    EXPECT_TRUE(Clock::setTimeZone("Asia/Shanghai"));
    EXPECT_EQ(Clock::timeZone(), "Asia/Shanghai");
    EXPECT_EQ(Clock::utcOffsetAt(1797037200), 8 * 3600);

    Clock::setLocale("en_US");
    EXPECT_EQ(Clock::locale(), "en_US");
    Clock::setLocale("");
    EXPECT_EQ(Clock::locale(), "en_US");
}

// The zone is read from TZ once, on first use: each case runs in a fresh process.
TEST(ClockDeathTest, DefaultZoneComesFromTZWhenItNamesOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* tz;
        const char* zone;
    } cases[] = {
        {":Asia/Shanghai", "Asia/Shanghai"},
        {"Europe/Berlin", "Europe/Berlin"},
        {"CST-8", "UTC"},  // a rule, not a zone name
        {"../../etc/passwd", "UTC"},
        {"", "UTC"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("TZ", c.tz, 1);
                std::exit(Clock::timeZone() == c.zone ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.tz;
    }
}

TEST_F(ClockTest, UnknownOrUnsafeZoneNamesChangeNothing)
{
    ASSERT_TRUE(Clock::setTimeZone("Asia/Shanghai"));
    for (const char* name : {"", "Mars/Olympus_Mons", "../../etc/passwd", "/etc/localtime", "Asia/../Asia/Tokyo",
                             "Asia/", "Asia", "Asia/Shanghai\n", "CST-8", "GMT+8", "Etc/Unknown"}) {
        EXPECT_FALSE(Clock::setTimeZone(name)) << name;
        EXPECT_EQ(Clock::timeZone(), "Asia/Shanghai") << name;
    }
}

struct OffsetCase {
    const char* zone;
    double moment;
    int offset;
};

TEST_F(ClockTest, OffsetsFollowTheZonesHistoryAndRules)
{
    const OffsetCase cases[] = {
        {"UTC", 0, 0},
        {"Asia/Shanghai", 1797037200, 28800},
        {"Asia/Shanghai", 583718400, 32400},  // 1988: China kept summer time then
        {"America/New_York", 1768478400, -18000},
        {"America/New_York", 1784116800, -14400},
        // Europe moves to summer time at 01:00 UTC on the last Sunday of March.
        {"Europe/Berlin", 1774746000 - 1, 3600},
        {"Europe/Berlin", 1774746000, 7200},
        {"Europe/Berlin", 1774746000 - 0.5, 3600},
        // Years ahead the zone's yearly rule carries on (2040: second Sunday of March to first Sunday
        // of November).
        {"America/New_York", 2215062000 - 1, -18000},
        {"America/New_York", 2215062000, -14400},
        {"America/New_York", 2235621600 - 1, -14400},
        {"America/New_York", 2235621600, -18000},
        // Southern hemisphere: summer spans the new year.
        {"Australia/Sydney", 2525817600, 39600},
        {"Australia/Sydney", 2541456000, 36000},
        // Moments no calendar shows still get an answer.
        {"America/New_York", -1e300, -17762},
        {"America/New_York", std::nan(""), -18000},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Clock::setTimeZone(c.zone)) << c.zone;
        EXPECT_EQ(Clock::utcOffsetAt(c.moment), c.offset) << c.zone << " at " << c.moment;
    }
    const int farFuture = Clock::utcOffsetAt(1e300);
    EXPECT_TRUE(farFuture == -18000 || farFuture == -14400) << farFuture;
}

}  // namespace
