/*
 * Tests OnlineModel's single check against the app service: the check posts exactly one
 * notification carrying the model itself, and the model reads an online flag and an optional
 * version offer from the reply. A fixture helper runs one check and verifies the notification's
 * shape. The cases vary the service's version record, send error envelopes, stop the server and
 * send malformed version values. The last test reads a VersionModel straight from JSON, where
 * texts and numbers become strings and other kinds fall back to defaults.
 */
#include "support/ModelTestSupport.h"

#include "app/startup/OnlineModel.h"

#include <gtest/gtest.h>

namespace {

// Gets service, api and queriesOn from ModelTest. The log field listens only for the online-check
// notification and lives across every check in one test.
class OnlineModelTest : public ModelTest {
protected:
    // Checks once and returns the model that the notification carried.
    std::shared_ptr<OnlineModel> check()
    {
        auto model = std::make_shared<OnlineModel>();
        // Clearing the log first makes the count of one below refer to this check alone, since
        // earlier checks in the same test share the log.
        log.clear();
        model->checkOnline();
        // The notification can arrive after checkOnline returns, so the helper waits for it before
        // looking at the posts.
        EXPECT_TRUE(log.waitFor(OnlineModel::checkOnlineNotification));
        EXPECT_EQ(log.posts.size(), 1u);
        // Returning null lets the caller stop with ASSERT_TRUE instead of indexing an empty
        // vector.
        if (log.posts.empty())
            return nullptr;
        const Notification& posted = log.posts[0];
        // The notification must carry the same model both as a shared value and as the raw sender
        // pointer, with no user info.
        EXPECT_EQ(posted.objectValue.asObject(), model);
        EXPECT_EQ(posted.object, model.get());
        EXPECT_TRUE(posted.userInfo.isNil());
        return model;
    }

    NotificationLog log{OnlineModel::checkOnlineNotification};
};

TEST_F(OnlineModelTest, EachVersionRecordOfTheServiceReachesTheModel)
{
    struct Case {
        const char* name;
        std::optional<TravelCatalogue::VersionOffer> offer;
    };
    // Type 2 is set alone, so every other member keeps its default and must come back unchanged.
    TravelCatalogue::VersionOffer forced;
    forced.type = 2;
    TravelCatalogue::VersionOffer ignorable;
    ignorable.type = 3;
    ignorable.interval = 3;
    // The catalogue holds type and interval as numbers, while the model reports them as decimal
    // strings: type 3 is expected back as "3".
    ignorable.versionNum = "10500";
    ignorable.pkgUrl = "";
    TravelCatalogue::VersionOffer later;
    // A negative interval passes through as it is: -2 is expected back as "-2".
    later.interval = -2;
    const Case cases[] = {
        {"no offer", std::nullopt}, {"ordinary", TravelCatalogue::VersionOffer()},
        {"forced", forced}, {"ignorable", ignorable}, {"negative interval", later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The catalogue keeps this setting until it is changed, so each case overwrites it before
        // checking.
        service.catalogue().setVersionOffer(c.offer);
        auto model = check();
        ASSERT_TRUE(model);
        // The service reports online in every case, and the model exposes it as the string "1".
        EXPECT_EQ(model->isOnline(), "1");
        if (!c.offer) {
            EXPECT_FALSE(model->versionInfo());
            continue;
        }
        ASSERT_TRUE(model->versionInfo());
        const VersionModel& version = *model->versionInfo();
        EXPECT_EQ(version.version(), c.offer->version);
        // The platform is expected as "ios" for every offer, whatever the catalogue record holds.
        EXPECT_EQ(version.platform(), "ios");
        EXPECT_EQ(version.versionNum(), c.offer->versionNum);
        EXPECT_EQ(version.desc(), c.offer->desc);
        EXPECT_EQ(version.pkgUrl(), c.offer->pkgUrl);
        EXPECT_EQ(version.type(), std::to_string(c.offer->type));
        EXPECT_EQ(version.interval(), std::to_string(c.offer->interval));
    }
    // One query per case shows that each check made exactly one request, five in all.
    EXPECT_EQ(queriesOn(OnlineModel::checkOnlinePath).size(), std::size(cases));
}

// The answer is read whatever its code says; only a missing answer leaves the model as it was made.
TEST_F(OnlineModelTest, ErrorEnvelopesAreReadAndAMissingAnswerStillPosts)
{
    // The reply carries a nonzero error code, yet its data and version are still read.
    api.server().handle(OnlineModel::checkOnlinePath, [](const Value&) {
        AppApiServer::Reply reply;
        reply.code = 1500;
        reply.desc = "系统繁忙";
        reply.data = Value::dictionary({{"is_online", 0}});
        // With version null and no versionNum or interval in the record, the model falls back to
        // "0.0.0", "0" and "0".
        reply.extra["version"] = Value::dictionary({{"type", 2}, {"version", Value::null()}});
        return reply;
    });
    auto model = check();
    ASSERT_TRUE(model && model->versionInfo());
    EXPECT_EQ(model->isOnline(), "0");
    EXPECT_EQ(model->versionInfo()->type(), "2");
    EXPECT_EQ(model->versionInfo()->version(), "0.0.0");
    EXPECT_EQ(model->versionInfo()->versionNum(), "0");
    EXPECT_EQ(model->versionInfo()->interval(), "0");

    // With the server stopped there is no answer at all. The check still posts, and the model
    // stays as it was made: offline "0" and no version.
    api.server().stop();
    model = check();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->isOnline(), "0");
    EXPECT_FALSE(model->versionInfo());
}

TEST_F(OnlineModelTest, OnlyAVersionObjectWithEntriesIsAnOffer)
{
    // The version member is an empty object, an array, a string and null in turn. None of these
    // may produce a VersionModel.
    const char* const replies[] = {
        R"({"e": {"code": 0}, "data": {"is_online": "1"}, "version": {}})",
        R"({"e": {"code": 0}, "data": {"is_online": "1"}, "version": [{"type": 1}]})",
        R"({"e": {"code": 0}, "data": {"is_online": "1"}, "version": "1.4.0"})",
        R"({"e": {"code": 0}, "data": {"is_online": "1"}, "version": null})",
    };
    for (const char* json : replies) {
        SCOPED_TRACE(json);
        Value reply = Value::fromJson(json);
        // The handler copies only the parsed data and version members into its answer, so the
        // version shape is the one thing that varies.
        api.server().handle(OnlineModel::checkOnlinePath, [reply](const Value&) {
            AppApiServer::Reply answer;
            answer.data = reply["data"];
            answer.extra["version"] = reply["version"];
            return answer;
        });
        auto model = check();
        ASSERT_TRUE(model);
        EXPECT_EQ(model->isOnline(), "1");
        EXPECT_FALSE(model->versionInfo());
    }
}

TEST(VersionModel, TextsAndNumbersAreReadOtherKindsGiveTheDefaults)
{
    // The platform arrives as an array yet still reads "ios". The integer 10500 becomes "10500", a
    // null desc becomes empty, and the interval 2.5 keeps its fraction.
    VersionModel version(Value::fromJson(
        R"({"version": "1.5.0", "platform": ["ios"], "version_num": 10500, "desc": null, "type": "3",
            "interval": 2.5})"));
    EXPECT_EQ(version.version(), "1.5.0");
    EXPECT_EQ(version.platform(), "ios");
    EXPECT_EQ(version.versionNum(), "10500");
    EXPECT_EQ(version.desc(), "");
    EXPECT_EQ(version.pkgUrl(), "");
    EXPECT_EQ(version.type(), "3");
    EXPECT_EQ(version.interval(), "2.5");

    // An array in place of a dictionary gives the defaults. Here the type defaults to "1", not to
    // "0" like the interval.
    VersionModel defaults(Value::array({1}));
    EXPECT_EQ(defaults.version(), "0.0.0");
    EXPECT_EQ(defaults.type(), "1");
    EXPECT_EQ(defaults.interval(), "0");
}

} // namespace
