#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The app's zone rules against the system's own reading of its time zone database (the C library's
// localtime with TZ set): the two must agree for every zone and link, from 1900 to 2100.
class ZoneRulesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Clock::setTimeZone("UTC");
        restoreTz();
    }

    static std::vector<std::string> systemZoneNames(std::string* version)
    {
        std::ifstream index(CORVEL_ZONEINFO_DIR "/tzdata.zi");
        std::vector<std::string> names;
        std::string line;
        while (std::getline(index, line)) {
            std::istringstream fields(line);
            std::string kind, first, second;
            fields >> kind >> first >> second;
            if (kind == "#" && first == "version" && version)
                *version = second;
            else if (kind == "Z")
                names.push_back(first);
            else if (kind == "L")
                names.push_back(second);
        }
        return names;
    }

    // What the C library makes of `moment` in the zone last given to useSystemZone.
    static long systemOffsetAt(int64_t moment)
    {
        time_t time = moment;
        struct tm local {};
        localtime_r(&time, &local);
        return local.tm_gmtoff;
    }

    void useSystemZone(const std::string& name)
    {
        if (!savedTz_) {
            const char* tz = std::getenv("TZ");
            savedTz_ = tz ? std::optional<std::string>(tz) : std::optional<std::string>(std::string());
            hadTz_ = tz != nullptr;
        }
        setenv("TZ", (":" + name).c_str(), 1);
        tzset();
    }

    void restoreTz()
    {
        if (!savedTz_)
            return;
        if (hadTz_)
            setenv("TZ", savedTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> savedTz_;
    bool hadTz_ = false;
};

TEST_F(ZoneRulesTest, EveryZoneOfTheSystemGivesTheSystemsOffsets)
{
    std::string version;
    auto names = systemZoneNames(&version);
    ASSERT_GT(names.size(), 300u) << "no zone list in " CORVEL_ZONEINFO_DIR;

    // Weekly and an odd hour apart where rules change most, monthly before and after.
    std::vector<int64_t> moments;
    for (int64_t t = -2208988800; t < 0; t += 31 * 86400 + 3 * 3600)
        moments.push_back(t);
    for (int64_t t = 0; t < 2208988800; t += 7 * 86400 + 7 * 3600)
        moments.push_back(t);
    for (int64_t t = 2208988800; t < 4102444800; t += 31 * 86400 + 3 * 3600)
        moments.push_back(t);

    int differing = 0;
    for (const std::string& name : names) {
        if (!Clock::setTimeZone(name)) {
            ADD_FAILURE() << name << " is unknown to the app";
            continue;
        }
        useSystemZone(name);
        for (int64_t moment : moments) {
            long expected = systemOffsetAt(moment);
            int offset = Clock::utcOffsetAt(double(moment));
            if (offset != expected && ++differing <= 10)
                ADD_FAILURE() << name << " at " << moment << ": " << offset << " s, the system says " << expected;
        }
    }
    EXPECT_EQ(differing, 0) << "of " << names.size() << " zones (database " << version << ")";
}

// Rules that changed after 2022, where the library's own data was wrong, and zones it never knew.
TEST_F(ZoneRulesTest, RecentRuleChangesHold)
{
    struct Case {
        const char* zone;
        const char* moment;  // UTC
        const char* local;
    };
    const Case cases[] = {
        { "Africa/Cairo", "2026-07-01 12:00", "2026-07-01 15:00" },         // summer time again since 2023
        { "America/Mexico_City", "2026-07-01 12:00", "2026-07-01 06:00" },  // none since 2022
        { "America/Asuncion", "2026-07-01 12:00", "2026-07-01 09:00" },     // -03 all year since 2024
        { "Asia/Almaty", "2026-07-01 12:00", "2026-07-01 17:00" },          // +05 since 2024
        { "America/Nuuk", "2026-01-15 12:00", "2026-01-15 10:00" },         // -02 since 2023
        { "America/Nuuk", "2026-07-01 12:00", "2026-07-01 11:00" },         // and -01 in summer
        { "America/Ciudad_Juarez", "2026-07-01 12:00", "2026-07-01 06:00" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Clock::setTimeZone("UTC"));
        auto moment = DateFormatter("yyyy-MM-dd HH:mm").dateFromString(c.moment);
        ASSERT_TRUE(moment) << c.moment;
        ASSERT_TRUE(Clock::setTimeZone(c.zone)) << c.zone;
        EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm").stringFromDate(*moment), c.local) << c.zone << " " << c.moment;
    }
}

}  // namespace
