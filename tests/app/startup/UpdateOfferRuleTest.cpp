/*
 * Tests UpdateOfferRule's decision on whether to show an update offer again. The decision uses the
 * offer's type, version number and interval, the notice stored when the offer was last shown, and
 * the current time. Helpers build an offer and a notice dictionary that leaves out members passed
 * as nil, and a manual-clock fixture keeps time fixed. The table covers missing or unreadable
 * notices, forced offers, changed versions, ignored versions and intervals counted in days. Two
 * further tests check that the stored day begins at midnight in the platform zone, and check the
 * stored notice and the second button's title.
 */
#include "app/startup/UpdateOfferRule.h"

#include "core/base/CommonFunction.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

// Seconds in one day, used to place `after` relative to the stored day's midnight.
constexpr double kDay = 86400;

VersionModel offer(std::string type, std::string versionNum, std::string interval)
{
    VersionModel model;
    model.setType(std::move(type));
    model.setVersionNum(std::move(versionNum));
    model.setInterval(std::move(interval));
    return model;
}

// Passing a nil Value leaves that member out, so cases can build a notice that lacks its version
// or its date.
Value notice(Value versionNum, Value date)
{
    Value::Dictionary entries;
    if (!versionNum.isNil())
        entries["version_num"] = versionNum;
    if (!date.isNil())
        entries["date"] = date;
    return entries;
}

class UpdateOfferRuleTest : public ManualClockTest {};

TEST_F(UpdateOfferRuleTest, DecidesAcrossDays)
{
    // The notice is stored on 2026-12-12; `after` counts seconds from the start of that day.
    const Value stored = notice("205", "2026-12-12");
    struct Case {
        const char* what;
        Value notice;
        VersionModel offer;
        double after;
        bool shown;
    };
    // In this table, a missing or unreadable notice shows the offer, type 2 shows it, and a
    // different version shows it. For the same version, type 3 stays hidden. Other types wait
    // interval whole days from the stored day's start: with interval 3, 3 * 86400 - 1 seconds
    // after midnight is still hidden, while 3 * 86400 shows. A negative interval stays hidden, and
    // an unknown type behaves as type 1.
    const Case cases[] = {
        {"nothing stored", Value(), offer("1", "205", "3"), 0, true},
        {"stored notice not a dictionary", "205", offer("1", "205", "3"), 0, true},
        {"stored notice without date", notice("205", Value()), offer("3", "205", "3"), 0, true},
        {"stored notice without version", notice(Value(), "2026-12-12"), offer("3", "205", "3"), 0, true},
        {"stored date unreadable", notice("205", "soon"), offer("1", "205", "3"), 0, true},
        {"forced, same day", stored, offer("2", "205", "3"), 60, true},
        {"forced, negative interval", stored, offer("2", "205", "-1"), 60, true},
        {"other version, type 3", stored, offer("3", "206", "0"), 60, true},
        {"other version, type 1 with a long interval", stored, offer("1", "206", "30"), 60, true},
        {"same version, type 3, years later", stored, offer("3", "205", "0"), 1000 * kDay, false},
        {"same version stored as a number, type 3", notice(205, "2026-12-12"), offer("3", "205", "0"), kDay, false},
        {"interval 3, last second of the second day after", stored, offer("1", "205", "3"), 3 * kDay - 1, false},
        {"interval 3, first second of the third day after", stored, offer("1", "205", "3"), 3 * kDay, true},
        {"interval 0, same day", stored, offer("1", "205", "0"), 0, true},
        {"interval not a number counts as 0", stored, offer("1", "205", "soon"), 0, true},
        {"negative interval, decades later", stored, offer("1", "205", "-1"), 20000 * kDay, false},
        {"unknown type behaves as type 1, too early", stored, offer("7", "205", "2"), kDay, false},
        {"unknown type behaves as type 1, in time", stored, offer("7", "205", "2"), 2 * kDay, true},
    };
    // The stored day's start is parsed with the same date helper as the rule uses, so the `after`
    // offsets line up with that midnight.
    double dayBegan = CommonFunction::getDateFromString("2026-12-12")->secondsSince1970;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UpdateOfferRule::shouldOffer(c.offer, c.notice, dayBegan + c.after), c.shown);
    }
}

TEST_F(UpdateOfferRuleTest, TheStoredDayBeginsAtMidnightInThePlatformZone)
{
    // 2026-12-15 00:00 in Shanghai is 2026-12-14 16:00 UTC: the offer is due from then, not from
    // midnight UTC.
    double dueInShanghai = 1797264000;
    // One second before the day boundary in the platform zone is still too soon, even though
    // midnight UTC has already passed.
    EXPECT_FALSE(UpdateOfferRule::shouldOffer(offer("1", "205", "3"), notice("205", "2026-12-12"), dueInShanghai - 1));
    EXPECT_TRUE(UpdateOfferRule::shouldOffer(offer("1", "205", "3"), notice("205", "2026-12-12"), dueInShanghai));
}

TEST_F(UpdateOfferRuleTest, NoticeAndSecondAction)
{
    // The notice keeps the version number and the date as strings under version_num and date.
    EXPECT_EQ(UpdateOfferRule::noticeFor(offer("1", "205", "3"), "2026-12-12"),
              Value(Value::Dictionary{{"version_num", "205"}, {"date", "2026-12-12"}}));
    // Type 1 and type 3 get different second-button titles, and forced type 2 gets none.
    EXPECT_EQ(UpdateOfferRule::secondActionTitle(offer("1", "205", "3")), "稍后提醒我");
    EXPECT_EQ(UpdateOfferRule::secondActionTitle(offer("3", "205", "3")), "忽略此版本");
    EXPECT_EQ(UpdateOfferRule::secondActionTitle(offer("2", "205", "3")), "");
}

} // namespace
