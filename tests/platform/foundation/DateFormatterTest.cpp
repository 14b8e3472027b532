/*
 * Tests DateFormatter's formatting and parsing against the time zone and locale held by Clock. The
 * fixture saves Clock's zone and locale, sets Asia/Shanghai and zh_CN before each test, and
 * restores both afterwards. It also returns Clock to the system time, because one test fixes the
 * current moment. Formatting cases share one moment, saturdayNoon. Parsed dates are shown through
 * a fixed "yyyy-MM-dd HH:mm" formatter, so the expected texts are in local time.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"

#include <gtest/gtest.h>

namespace {

// 2026-12-12 12:47:52 UTC, a Saturday: 20:47:52 in Shanghai.
constexpr double saturdayNoon = 1797079672;

class DateFormatterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the changes below, so TearDown restores whatever earlier tests or the
        // environment set.
        savedZone_ = Clock::timeZone();
        savedLocale_ = Clock::locale();
        ASSERT_TRUE(Clock::setTimeZone("Asia/Shanghai"));
        Clock::setLocale("zh_CN");
    }
    void TearDown() override
    {
        Clock::setTimeZone(savedZone_);
        Clock::setLocale(savedLocale_);
        // Undoes Clock::setManual from ParsesTextFieldsAndCompactPatterns.
        Clock::setSystem();
    }

    // A new formatter is built on each call, and the tests below rely on it following Clock's zone
    // and locale at the time of the call.
    static std::string format(const char* pattern, double seconds)
    {
        return DateFormatter(pattern).stringFromDate(Date { seconds });
    }

private:
    std::string savedZone_;
    std::string savedLocale_;
};

TEST_F(DateFormatterTest, FormatsPatternLettersInTheLocalZone)
{
    struct Case {
        const char* pattern;
        const char* text;
    };
    // saturdayNoon is 12:47:52 UTC, which is 20:47:52 in Shanghai at +8. So "hh" gives 08 with 下午,
    // "k" (hours 1 to 24) gives 20 and "K" (hours 0 to 11) gives 8. Text in single quotes is
    // copied as is, and '' gives one quote.
    const Case cases[] = {
        { "yyyy-MM-dd HH:mm:ss", "2026-12-12 20:47:52" },
        { "yy/M/d H:m:s", "26/12/12 20:47:52" },
        { "yyyy年MM月dd日", "2026年12月12日" },
        { "hh:mm a", "08:47 下午" },
        { "ah:mm", "下午8:47" },
        { "EEEE", "星期六" },
        { "EEE", "周六" },
        { "MMM MMMM", "12月 十二月" },
        { "'at' HH 'o''clock' ''", "at 20 o'clock '" },
        { "k K", "20 8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.pattern, saturdayNoon), c.text) << c.pattern;

    // Single-digit fields, midnight and noon on both clocks, and a date before 1970.
    double newYear = 1767196800;  // 2026-01-01 00:00 Shanghai
    // Five seconds past local midnight, "H" shows 0 while "h" shows 12, with 上午.
    EXPECT_EQ(format("y-M-d H h a", newYear + 5), "2026-1-1 0 12 上午");
    EXPECT_EQ(format("HH hh a", newYear + 12 * 3600), "12 12 下午");
    // This is one minute before 1970 began in Shanghai (minus 8 hours): still the previous local
    // day.
    EXPECT_EQ(format("yyyy-MM-dd HH:mm", -8 * 3600 - 60), "1969-12-31 23:59");
    // 1e9 seconds after 1970 falls in 2001, so "yy" keeps the last two digits, "01".
    EXPECT_EQ(format("yy", 1e9), "01");
}

TEST_F(DateFormatterTest, EnglishLocaleNamesAndZoneChanges)
{
    Clock::setLocale("en_US");
    EXPECT_EQ(format("EEEE, MMMM d h:mm a", saturdayNoon), "Saturday, December 12 8:47 PM");
    EXPECT_EQ(format("EEE MMM", saturdayNoon), "Sat Dec");

    ASSERT_TRUE(Clock::setTimeZone("America/New_York"));
    // 12:47 UTC minus 5 hours gives 07:47.
    EXPECT_EQ(format("yyyy-MM-dd HH:mm", saturdayNoon), "2026-12-12 07:47");  // EST, -5
    EXPECT_EQ(format("yyyy-MM-dd HH:mm", 1783859272), "2026-07-12 08:27");  // EDT, -4
}

TEST_F(DateFormatterTest, ParsesStrictly)
{
    DateFormatter day("yyyy-MM-dd");
    auto midnight = day.dateFromString("2026-12-12");
    ASSERT_TRUE(midnight);
    // 1797033600 is that day's midnight in UTC; subtracting 8 hours gives midnight in Shanghai.
    EXPECT_EQ(midnight->secondsSince1970, 1797033600 - 8 * 3600);  // local midnight
    // Single-digit month and day parse the same as zero-padded ones.
    EXPECT_EQ(day.dateFromString("2026-2-5"), day.dateFromString("2026-02-05"));

    // Refused: months or days out of range, February 29 in a non-leap year, a trailing space, a
    // missing day, other separators, a leading sign and a three-digit month.
    for (const char* bad : { "2026-13-40", "abc", "", "2026-12-32", "2026-02-29", "2026-00-10", "2026-12-12 ",
                             "2026-12", "2026/12/12", "-2026-12-12", "2026-123-1" })
        EXPECT_FALSE(day.dateFromString(bad)) << bad;
    EXPECT_TRUE(day.dateFromString("2024-02-29"));

    DateFormatter full("yyyy年MM月dd日 HH:mm:ss");
    auto moment = full.dateFromString("2026年12月12日 20:47:52");
    ASSERT_TRUE(moment);
    EXPECT_EQ(moment->secondsSince1970, saturdayNoon);
    // "HH" accepts hours 0 to 23 and "mm" minutes 0 to 59, so 24 and 60 are refused.
    EXPECT_FALSE(full.dateFromString("2026年12月12日 24:00:00"));
    EXPECT_FALSE(full.dateFromString("2026年12月12日 20:60:00"));

    // A letter that is no field makes a pattern that formats nothing and parses nothing.
    EXPECT_EQ(format("jj:mm", saturdayNoon), "");
    EXPECT_FALSE(DateFormatter("jj:mm").dateFromString("20:47"));
}

TEST_F(DateFormatterTest, ParsesTextFieldsAndCompactPatterns)
{
    struct Case {
        const char* pattern;
        const char* text;
        const char* expected;  // the date shown as yyyy-MM-dd HH:mm, or nullptr when refused
    };
    // Fixes the current moment at saturdayNoon, so any result that depends on "now", such as the
    // century chosen for the two-digit years below, is the same on every run.
    Clock::setManual(saturdayNoon);
    const Case cases[] = {
        { "yyyyMMddHHmm", "202612122047", "2026-12-12 20:47" },
        { "yyyyMMdd", "20261", nullptr },
        { "yyMMdd", "261212", "2026-12-12 00:00" },
        { "ah:mm", "下午8:47", "1970-01-01 20:47" },
        { "hh:mm a", "12:05 上午", "1970-01-01 00:05" },
        { "hh:mm a", "13:05 上午", nullptr },
        { "EEEE yyyy-MM-dd", "星期六 2026-12-12", "2026-12-12 00:00" },
        { "EEEE yyyy-MM-dd", "星期八 2026-12-12", nullptr },
        { "MMMM d, yyyy", "十二月 12, 2026", "2026-12-12 00:00" },
        { "yy-MM-dd", "26-12-12", "2026-12-12 00:00" },
        { "yy-MM-dd", "50-01-01", "1950-01-01 00:00" },
        { "yy-MM-dd", "45-01-01", "2045-01-01 00:00" },
        { "yyyyyyyyyyyyyyyyyyyy", "99999999999999999999", nullptr },  // more digits than any year holds
    };
    DateFormatter shown("yyyy-MM-dd HH:mm");
    for (const auto& c : cases) {
        auto date = DateFormatter(c.pattern).dateFromString(c.text);
        if (!c.expected) {
            EXPECT_FALSE(date) << c.pattern << " " << c.text;
            continue;
        }
        ASSERT_TRUE(date) << c.pattern << " " << c.text;
        EXPECT_EQ(shown.stringFromDate(*date), c.expected) << c.pattern << " " << c.text;
    }

    Clock::setLocale("en_US");
    // Under en_US the marker is also accepted in lower case.
    auto date = DateFormatter("h:mm a").dateFromString("8:47 pm");
    ASSERT_TRUE(date);
    EXPECT_EQ(shown.stringFromDate(*date), "1970-01-01 20:47");
}

// The locale's data decides, not its language or region: zh_CN and zh_TW differ.
TEST_F(DateFormatterTest, HourCycleFollowsTheLocale)
{
    // Pairs each locale with whether it uses a 12-hour clock.
    const std::pair<const char*, bool> cases[] = {
        { "zh_CN", false }, { "zh-Hans_CN", false }, { "zh", false }, { "zh_TW", true }, { "en_US", true },
        { "en_GB", false }, { "de_DE", false }, { "fr", false }, { "ko_KR", true },
    };
    for (const auto& [locale, twelveHour] : cases) {
        Clock::setLocale(locale);
        EXPECT_EQ(DateFormatter::localeUses12HourClock(), twelveHour) << locale;
    }
}

}
