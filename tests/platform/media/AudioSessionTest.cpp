/*
 * Checks the shared audio session: its category, its activation and the record-permission request.
 * Every test works on the same sharedInstance, and TearDown resets it after each test so settings
 * don't carry over to the next one.
 */
#include "platform/media/AVAudioSession.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

class AudioSessionTest : public ::testing::Test {
protected:
    void TearDown() override { session.reset(); }
    AVAudioSession& session = AVAudioSession::sharedInstance();
};

TEST_F(AudioSessionTest, KeepsCategoryAndActivation)
{
    EXPECT_EQ(session.category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(session.setCategory(AVAudioSessionCategoryPlayback));
    NSError error;
    // An unknown category fails with code -50 and leaves the earlier category in place.
    EXPECT_FALSE(session.setCategory("AVAudioSessionCategoryLoud", &error));
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_EQ(error.code, -50);

    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(session.setActive(false, AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation));
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(session.lastDeactivationOptions(), AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation);

    // Once activation is set to fail, setActive(true) returns false with an NSOSStatusErrorDomain
    // error, and the session stays inactive.
    session.setActivationFails(true);
    EXPECT_FALSE(session.setActive(true, 0, &error));
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(error.domain, "NSOSStatusErrorDomain");
}

TEST_F(AudioSessionTest, RecordPermissionIsAnsweredAtOnceOnceDecided)
{
    // When the permission is already decided, the handler runs before requestRecordPermission
    // returns.
    for (auto [permission, granted] : {std::pair{AVAudioSessionRecordPermission::Granted, true},
                                       std::pair{AVAudioSessionRecordPermission::Denied, false}}) {
        session.setRecordPermission(permission);
        std::optional<bool> answer;
        session.requestRecordPermission([&](bool value) { answer = value; });
        EXPECT_EQ(answer, granted);
    }
}

TEST_F(AudioSessionTest, UndecidedPermissionIsAnsweredByThePersonAfterTheRequestReturns)
{
    session.setRecordPermission(AVAudioSessionRecordPermission::Undetermined);
    // Sets the answer the simulated person will give once asked.
    session.setRecordPermissionAnswer(false);
    std::optional<bool> answer;
    session.requestRecordPermission([&](bool value) { answer = value; });
    EXPECT_FALSE(answer.has_value());
    // The permission is settled to Denied as soon as the request is made. The handler itself only
    // runs once spinUntil lets pending work go on.
    EXPECT_EQ(session.recordPermission(), AVAudioSessionRecordPermission::Denied) << "kept";
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

} // namespace
