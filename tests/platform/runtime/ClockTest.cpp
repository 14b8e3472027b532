#include "platform/foundation/Clock.h"
#include "platform/foundation/ZoneInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
                             "Asia/", "Asia", "Asia/Shanghai\n"}) {
        EXPECT_FALSE(Clock::setTimeZone(name)) << name;
        EXPECT_EQ(Clock::timeZone(), "Asia/Shanghai") << name;
    }
}

struct OffsetCase {
    const char* zone;
    double moment;
    int offset;
};

TEST_F(ClockTest, OffsetsFollowTransitionsAndTheRuleBeyondThem)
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
        // After the file's last listed transition the zone's rule takes over (2040: second Sunday
        // of March to first Sunday of November).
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

struct RuleCase {
    const char* text;
    int64_t moment;
    int32_t offset;
};

TEST(ZoneRule, PosixRulesGiveOffsets)
{
    const RuleCase cases[] = {
        {"CST-8", 0, 28800},
        {"<+0330>-3:30", 0, 12600},
        {"<-03>3", 0, -10800},
        {"EST5EDT", 2224756800, -14400},  // no dates: the United States rule
        // Israel: Friday before the last Sunday of March at 02:00, written as Thursday 26:00.
        {"IST-2IDT,M3.4.4/26,M10.5.0", 2216073600 - 1, 7200},
        {"IST-2IDT,M3.4.4/26,M10.5.0", 2216073600, 10800},
        // Julian day 60 is 1 March also in leap years; zero-based day 59 is 29 February in them.
        {"AAA0BBB,J60/0,J300/0", 2214172800 - 1, 0},
        {"AAA0BBB,J60/0,J300/0", 2214172800, 3600},
        {"AAA0BBB,59/0,300/0", 2214086400 - 1, 0},
        {"AAA0BBB,59/0,300/0", 2214086400, 3600},
        // Negative change times, as in Greenland's rule.
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 2216250000 - 1, -7200},
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 2216250000, -3600},
    };
    for (const auto& c : cases) {
        const auto rule = ZoneInfo::Rule::parse(c.text);
        ASSERT_TRUE(rule) << c.text;
        EXPECT_EQ(rule->offsetAt(c.moment), c.offset) << c.text << " at " << c.moment;
    }
    for (const char* bad : {"", "C-8", "CST", "CST-8X", "<CST-8", "CST-8CDT,M3.2.0", "CST-8CDT,M13.2.0,M11.1.0",
                            "CST-8CDT,M3.6.0,M11.1.0", "CST-8CDT,J0,J100", "CST-8CDT,M3.2.0,M11.1.0,", "CST-999"})
        EXPECT_FALSE(ZoneInfo::Rule::parse(bad)) << bad;
}

TEST(ZoneFile, BrokenFilesAreRejectedWithoutCrashing)
{
    std::ifstream file("/usr/share/zoneinfo/America/New_York", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    ASSERT_TRUE(ZoneInfo::parse(bytes));

    EXPECT_FALSE(ZoneInfo::parse(""));
    EXPECT_FALSE(ZoneInfo::parse("not a zone file at all, just some text that is long enough"));
    // Every truncation of the 64-bit block is refused rather than read past its end.
    const size_t v1End = bytes.find("TZif", 4);
    ASSERT_NE(v1End, std::string::npos);
    const size_t footerStart = bytes.rfind('\n', bytes.size() - 2);
    for (size_t length = 0; length < footerStart; ++length)
        EXPECT_FALSE(ZoneInfo::parse(std::string_view(bytes).substr(0, length))) << length;

    // A transition that names a type the file does not have.
    std::string badType = bytes;
    const uint32_t timeCount = uint8_t(bytes[v1End + 32]) << 24 | uint8_t(bytes[v1End + 33]) << 16 |
                               uint8_t(bytes[v1End + 34]) << 8 | uint8_t(bytes[v1End + 35]);
    ASSERT_GT(timeCount, 0u);
    badType[v1End + 44 + timeCount * 8] = char(200);
    EXPECT_FALSE(ZoneInfo::parse(badType));
}

}  // namespace
