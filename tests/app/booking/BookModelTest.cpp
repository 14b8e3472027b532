/*
 * Exercises BookModel::getConds against the test service. A good reply fills the four lists
 * exactly as served and posts the success notification with the model. Lists of the wrong JSON
 * kind come out empty. Failures post a user-facing text and no object. Every load goes through the
 * fixture's load, which expects exactly one notification per call.
 */
#include "support/ModelTestSupport.h"

#include "app/booking/BookModel.h"

#include <gtest/gtest.h>

namespace {

class BookModelTest : public ModelTest {
protected:
    // Loads the conditions once and returns the single notification that came of it.
    Notification load(const std::shared_ptr<BookModel>& model)
    {
        // Cleared first, so only posts caused by this load are counted.
        log.clear();
        model->getConds();
        EXPECT_TRUE(spinUntil([&] { return !log.posts.empty(); }));
        EXPECT_EQ(log.posts.size(), 1u);
        // These are EXPECT checks rather than ASSERT, so a missing post returns an empty
        // Notification and the test goes on to report the other mismatches.
        return log.posts.empty() ? Notification() : log.posts[0];
    }

    NotificationLog log{BookModel::successNotification, BookModel::failureNotification};
};

TEST_F(BookModelTest, TheConditionsFillTheFourListsAsDelivered)
{
    auto model = std::make_shared<BookModel>();
    Notification posted = load(model);
    EXPECT_EQ(posted.name, BookModel::successNotification);
    EXPECT_EQ(posted.objectValue.asObject(), model);
    EXPECT_EQ(posted.object, model.get());
    EXPECT_TRUE(posted.userInfo.isNil());

    // The expected lists come from the service's own catalogue, so these checks follow whatever
    // data it serves.
    const Value sent = service.catalogue().conditions(host());
    EXPECT_EQ(model->dests(), sent["dests"]);
    EXPECT_EQ(model->cities(), sent["cities"]);
    EXPECT_EQ(model->marks(), sent["marks"]);
    EXPECT_EQ(model->areas(), sent["areas"]);
    ASSERT_GT(model->areas().count(), 0u);
    // The first destination of the first area, with its image address built on the test host.
    const Value& tokyo = model->areas().at(0)["dests"].at(0);
    EXPECT_EQ(tokyo["name"], Value("东京"));
    EXPECT_EQ(tokyo["img"], Value("http://" + host() + "/images/dest-101.png"));
    EXPECT_EQ(model->cities().at(0), Value::dictionary({{"id", 0}, {"name", "全部"}}));
    EXPECT_EQ(model->marks().at(0), Value("全部"));
}

TEST_F(BookModelTest, ListsOfTheWrongKindAreEmpty)
{
    const char* const payloads[] = {
        R"({"dests": {}, "cities": "北京", "marks": null, "areas": [{"name": "日本"}]})",
        R"([1, 2])",
        R"(null)",
    };
    for (const char* json : payloads) {
        SCOPED_TRACE(json);
        Value data = Value::fromJson(json);
        // Replaces the conditions reply with the fixed payload for this round. Only the first
        // payload's "areas" is an array, so it is the only list expected to survive.
        api.server().handle(BookModel::conditionsPath, [data](const Value&) {
            AppApiServer::Reply reply;
            reply.data = data;
            return reply;
        });
        auto model = std::make_shared<BookModel>();
        EXPECT_EQ(load(model).name, BookModel::successNotification);
        EXPECT_EQ(model->dests(), Value(Value::Array{}));
        EXPECT_EQ(model->cities(), Value(Value::Array{}));
        EXPECT_EQ(model->marks(), Value(Value::Array{}));
        EXPECT_EQ(model->areas(), data["areas"].isArray() ? data["areas"] : Value(Value::Array{}));
    }
}

TEST_F(BookModelTest, FailuresPostATextForTheUser)
{
    struct Case {
        const char* name;
        std::string desc;
        std::string expected;
        bool serverDown;
    };
    const Case cases[] = {
        {"error envelope", "系统繁忙", "获取目的地列表出现错误了\n系统繁忙", false},
        {"error without a description", "", "获取目的地列表出现错误了\n", false},
        {"server down", "", "获取目的地列表出现错误了~", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stopped server and an error envelope produce different texts: the envelope adds a
        // newline and its description, which may be empty, while the stopped server adds a
        // trailing "~".
        if (c.serverDown)
            api.server().stop();
        else
            service.failPath(BookModel::conditionsPath, c.desc);
        auto model = std::make_shared<BookModel>();
        Notification posted = load(model);
        EXPECT_EQ(posted.name, BookModel::failureNotification);
        EXPECT_EQ(posted.objectValue, Value(c.expected));
        // Failures carry no sender object, and the model's lists stay empty.
        EXPECT_EQ(posted.object, nullptr);
        EXPECT_EQ(model->areas().count(), 0u);
    }
}

} // namespace
