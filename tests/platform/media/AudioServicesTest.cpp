/*
 * Checks the system sound functions (create, play, dispose and completion callbacks) and the
 * global call log they write to. Completions arrive later through pending work, not inside the
 * play call. The log keeps calls by name in order, failed ones included.
 */
#include "platform/media/AudioServices.h"

#include "MediaTestFiles.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioServicesTest, SoundsAndVibrationAreRecordedAndComplete)
{
    // The call log is global, so it is cleared first to make the name list below start with this
    // test.
    AudioServicesCalls().clear();
    SystemSoundID missing = 0;
    EXPECT_NE(AudioServicesCreateSystemSoundID("/nonexistent/in.caf", &missing), kAudioServicesNoError);

    SystemSoundID sound = 0;
    ASSERT_EQ(AudioServicesCreateSystemSoundID(speechWavPath(), &sound), kAudioServicesNoError);
    std::vector<SystemSoundID> completed;
    AudioServicesAddSystemSoundCompletion(sound, [&](SystemSoundID id) { completed.push_back(id); });
    AudioServicesAddSystemSoundCompletion(kSystemSoundID_Vibrate, [&](SystemSoundID id) { completed.push_back(id); });
    AudioServicesPlaySystemSound(sound);
    AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
    EXPECT_TRUE(completed.empty()) << "completions come after the play";
    // Completions arrive in the order the sounds were played.
    ASSERT_TRUE(spinUntil([&] { return completed.size() == 2; }));
    EXPECT_EQ(completed, (std::vector<SystemSoundID>{sound, kSystemSoundID_Vibrate}));

    EXPECT_EQ(AudioServicesDisposeSystemSoundID(sound), kAudioServicesNoError);
    // A play after dispose is still logged as a call, but no completion runs for it.
    AudioServicesPlaySystemSound(sound);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(completed.size(), 2u) << "a disposed sound plays nothing";

    std::vector<std::string> names = AudioServicesCalls().names();
    EXPECT_EQ(names, (std::vector<std::string>{"create", "create", "addCompletion", "addCompletion", "play", "play",
                                               "dispose", "play"}));
    // Index 5 is the second play, the vibrate one, whose second argument names it.
    EXPECT_EQ(AudioServicesCalls().calls()[5].arguments[1], Value("vibrate"));
}

} // namespace
