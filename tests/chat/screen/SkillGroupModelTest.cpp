/*
 * Drives SkillGroupModel's lookup against a simulated concierge server, then checks the
 * notification it posts, its travelType and the value left in storage. SetUp stores the user's
 * ticket first, because the server keeps a group per ticket and only the stored ticket's group
 * should come back. lookUp clears the log, starts getTravelInfo and spins the main loop until a
 * post arrives.
 */
#include "support/ModelTestSupport.h"

#include "chat/screen/SkillGroupModel.h"
#include "core/store/StorageCenter.h"
#include "service/ConciergeService.h"

#include <gtest/gtest.h>

namespace {

const char* const kSuccess = SkillGroupModel::successNotification;
const char* const kFailure = SkillGroupModel::failureNotification;

class SkillGroupModelTest : public ModelTest {
protected:
    void SetUp() override { StorageCenter::sharedInstance().setUserObject(Value("tk-1001"), "appTicket"); }

    // Runs one lookup to its notification.
    void lookUp()
    {
        log.clear();
        model->getTravelInfo();
        // Spinning lets the asynchronous reply arrive, and the earlier clear means log.names()
        // holds only this lookup's post.
        ASSERT_TRUE(spinUntil([&] { return !log.posts.empty(); }));
    }

    Value stored() { return StorageCenter::sharedInstance().getUserObjectForKey(SkillGroupModel::storeKey); }

    ConciergeService concierge{api.server()};
    std::shared_ptr<SkillGroupModel> model = std::make_shared<SkillGroupModel>();
    NotificationLog log{kSuccess, kFailure};
};

TEST_F(SkillGroupModelTest, ANewModelHoldsOneAndALookupTakesTheUsersGroup)
{
    EXPECT_EQ(model->travelType(), "1");
    concierge.setSkillGroup("tk-1001", "行中");
    concierge.setSkillGroup("tk-1002", "其他人");
    lookUp();
    EXPECT_EQ(log.names(), std::vector<std::string>{kSuccess});
    EXPECT_TRUE(log.posts[0].userInfo.isNil());
    EXPECT_EQ(model->travelType(), "行中");
    EXPECT_EQ(stored(), Value("行中"));
}

TEST_F(SkillGroupModelTest, AMissingOrOddGroupReadsAsTextAndIsStored)
{
    struct Case {
        Value group;
        std::string travelType;
    } cases[] = {{Value(), ""}, {Value(""), ""}, {Value(7), "7"}};
    for (const Case& c : cases) {
        concierge.setSkillGroup("tk-1001", c.group);
        lookUp();
        EXPECT_EQ(log.names(), std::vector<std::string>{kSuccess}) << c.group.description();
        EXPECT_EQ(model->travelType(), c.travelType);
        EXPECT_EQ(stored(), Value(c.travelType));
    }
}

TEST_F(SkillGroupModelTest, FailuresKeepTheTravelTypeAndSayWhy)
{
    concierge.setSkillGroup("tk-1001", "行中");
    lookUp();
    // This lookup gets a server error: the model posts failure with the server's words under
    // errdesc and keeps the earlier group, both in memory and in storage.
    concierge.failSkillGroup("系统繁忙");
    lookUp();
    ASSERT_EQ(log.names(), std::vector<std::string>{kFailure});
    EXPECT_EQ(log.posts[0].userInfo["errdesc"], Value("系统繁忙"));
    EXPECT_EQ(model->travelType(), "行中");

    // With the server stopped, the error text is the model's own network message instead.
    api.server().stop();
    lookUp();
    ASSERT_EQ(log.names(), std::vector<std::string>{kFailure});
    EXPECT_EQ(log.posts[0].userInfo["errdesc"], Value("网络异常，请稍后再试"));
    EXPECT_EQ(model->travelType(), "行中");
    EXPECT_EQ(stored(), Value("行中"));
}

} // namespace
