/*
 * Tests ChatDeviceManager's voice playback, audio session handling, proximity reports and alert
 * sounds, all against the shared singletons of the device and the session. Each test gets a copy
 * of the concierge AMR clip in a temporary folder. Playback ends on the manual clock, so advance()
 * moves the clock and lets the main run loop handle whatever falls due. TearDown puts the device
 * and the session back, because both singletons outlive each test.
 */
#include "chat/voice/AudioPlayerUtil.h"
#include "chat/voice/ChatDeviceManager.h"

#include "VoiceTestFiles.h"
#include "service/voice/ConciergeVoice.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include "platform/media/AVAudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/ui/UIDevice.h"

#include <gtest/gtest.h>

namespace {

// The clip has 354 frames of 20 ms, so it plays for 7.08 s.
constexpr double kClipSeconds = 354 * 0.02;

struct ProximityLog : ChatDeviceManagerDelegate {
    void proximitySensorChanged(bool close) override { reports.push_back(close); }
    std::vector<bool> reports;
};

// Completions as they arrive: "none" or the error's code.
struct Completions {
    ChatDeviceManager::Completion add()
    {
        // All callbacks made by one Completions share its results list, so a test can compare the
        // order of several plays.
        return [this](std::optional<NSError> error) { results.push_back(error ? std::to_string(error->code) : "none"); };
    }
    std::vector<std::string> results;
};

class ChatDeviceManagerTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        amrPath = folder.path() + "/voice.amr";
        std::filesystem::copy_file(ConciergeVoice::clipPath(), amrPath);
    }
    void TearDown() override
    {
        // Each step undoes something a test may have changed: a running play, the sensor, the
        // delegate and the simulated closeness.
        device.stopPlaying();
        device.disableProximitySensor();
        device.setDelegate({});
        ProximitySensor::setClose(false);
        // The device keeps its own record of the session for the process: both start over.
        device.setupAudioSessionCategory(VoiceSessionModeAmbient, false);
        session.reset();
        ManualClockTest::TearDown();
    }
    void advance(double seconds)
    {
        Clock::advance(seconds);
        RunLoop::main().runUntilIdle();
    }

    TempDataFolder folder;
    std::string amrPath;
    ChatDeviceManager& device = ChatDeviceManager::sharedInstance();
    AVAudioSession& session = AVAudioSession::sharedInstance();
    Completions completions;
};

TEST_F(ChatDeviceManagerTest, FirstPlayConvertsBesideTheAmrFileAndLaterPlaysUseTheCopy)
{
    device.asyncPlayingWithPath(amrPath, completions.add());
    const std::string wavPath = folder.path() + "/voice.wav";
    // The first play writes voice.wav next to voice.amr: 48 + 354 × 320 = 113,328 bytes.
    EXPECT_EQ(readBytes(wavPath).size(), 48 + 354 * 320u);
    EXPECT_TRUE(device.isPlaying());
    EXPECT_EQ(AudioPlayerUtil::playingFilePath(), wavPath);
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_TRUE(session.isActive());

    // At 7.07 s no completion has come; 0.02 s later it has, and the session is back to Ambient
    // and inactive.
    advance(kClipSeconds - 0.01);
    EXPECT_TRUE(completions.results.empty());
    advance(0.02);
    EXPECT_EQ(completions.results, std::vector<std::string>{"none"});
    EXPECT_FALSE(device.isPlaying());
    EXPECT_EQ(session.category(), AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(session.isActive());

    // The AMR file is overwritten with text that is not AMR, so only the WAV copy left by the
    // first play can be playing.
    writeBytes(amrPath, "no longer AMR");
    device.asyncPlayingWithPath(amrPath, completions.add());
    EXPECT_TRUE(device.isPlaying()) << "the copy plays without a conversion";
}

TEST_F(ChatDeviceManagerTest, PlayWhilePlayingStopsTheFirstAndLeavesTheSession)
{
    Completions second;
    device.asyncPlayingWithPath(amrPath, completions.add());
    session.setCategory(AVAudioSessionCategoryPlayAndRecord);  // as the phone came close
    device.asyncPlayingWithPath(amrPath, second.add());
    // The second play keeps whatever category the session has, and only the first play's
    // completion is dropped.
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayAndRecord);
    advance(kClipSeconds + 1);
    EXPECT_TRUE(completions.results.empty()) << "dropped";
    EXPECT_EQ(second.results, std::vector<std::string>{"none"});
}

TEST_F(ChatDeviceManagerTest, SecondTapStopsWithoutACompletion)
{
    device.asyncPlayingWithPath(amrPath, completions.add());
    // stopPlaying deactivates the session, and no completion ever comes for the stopped play.
    device.stopPlaying();
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(session.isActive());
    advance(kClipSeconds + 1);
    EXPECT_TRUE(completions.results.empty());
}

TEST_F(ChatDeviceManagerTest, PlaysThatCannotStart)
{
    // No AMR file and no copy: -101, the session as the start left it.
    device.asyncPlayingWithPath(folder.path() + "/never.amr", completions.add());
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_TRUE(session.isActive());
    // A copy that is no sound file: the player cannot be made.
    writeBytes(folder.path() + "/broken.wav", "not a WAV");
    device.asyncPlayingWithPath(folder.path() + "/broken.amr", completions.add());
    EXPECT_FALSE(session.isActive()) << "the util's report ends the play";
    AudioPlayerUtil::asyncPlayingWithPath(folder.path() + "/missing.wav", completions.add());
    // The copy loses its samples while it plays.
    device.asyncPlayingWithPath(amrPath, completions.add());
    std::filesystem::resize_file(folder.path() + "/voice.wav", 100);
    advance(kClipSeconds + 1);
    // One code per failed attempt, in the order the attempts were made; the last comes only when
    // the truncated copy stops during playback.
    EXPECT_EQ(completions.results, (std::vector<std::string>{"-101", "1036", "1010", "1038"}));
    EXPECT_FALSE(device.isPlaying());
}

TEST_F(ChatDeviceManagerTest, SessionActivationIsTouchedOnlyWhenItChanges)
{
    // setupAudioSessionCategory returns an error or nothing; with activation made to fail, Record
    // with activation still on succeeds because activation is not changed.
    EXPECT_FALSE(device.setupAudioSessionCategory(VoiceSessionModePlayback, true));
    session.setActivationFails(true);
    EXPECT_FALSE(device.setupAudioSessionCategory(VoiceSessionModeRecord, true)) << "activation not touched";
    EXPECT_EQ(session.category(), AVAudioSessionCategoryRecord);
    EXPECT_EQ(device.currCategory(), AVAudioSessionCategoryRecord);

    // Mode 7 with activation off must change activation, which fails with 1036; by then the
    // session's category has become Ambient, while the device's record keeps Record and reports
    // inactive.
    std::optional<NSError> error = device.setupAudioSessionCategory(7, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 1036);
    EXPECT_EQ(session.category(), AVAudioSessionCategoryAmbient) << "set before the activation failed";
    EXPECT_EQ(device.currCategory(), AVAudioSessionCategoryRecord) << "the record keeps the old one";
    EXPECT_FALSE(device.currActive());
}

TEST_F(ChatDeviceManagerTest, ProximityReportsGoToTheDelegateWhileTheSensorIsOn)
{
    ASSERT_TRUE(device.isSupportProximitySensor());
    auto log = std::make_shared<ProximityLog>();
    device.setDelegate(log);
    ProximitySensor::setClose(true);
    // The delegate hears nothing while the sensor is off.
    EXPECT_TRUE(log->reports.empty()) << "sensor off";

    EXPECT_TRUE(device.enableProximitySensor());
    EXPECT_TRUE(device.isProximitySensorEnabled());
    EXPECT_TRUE(device.isCloseToUser());
    ProximitySensor::setClose(false);
    // Enabling while close reports true at once, and the change to far then reports false.
    EXPECT_EQ(log->reports, (std::vector<bool>{true, false}));

    ProximitySensor::setClose(true);
    EXPECT_TRUE(device.disableProximitySensor());
    EXPECT_FALSE(device.isCloseToUser());
    EXPECT_FALSE(UIDevice::currentDevice().isProximityMonitoringEnabled());
}

TEST_F(ChatDeviceManagerTest, NewMessageSoundAndVibrationDisposeOfTheirSoundWhenPlayed)
{
    AudioServicesCalls().clear();
    SystemSoundID sound = device.playNewMessageSound();
    EXPECT_NE(sound, 0u) << "the chat resources have the sound";
    device.playVibration();
    RunLoop::main().runUntilIdle();
    // One sound is created, given a completion and played, then the vibration is given a
    // completion and played; both are disposed of after the run loop has run.
    EXPECT_EQ(AudioServicesCalls().names(), (std::vector<std::string>{"create", "addCompletion", "play", "addCompletion",
                                                                      "play", "dispose", "dispose"}));
    // The seventh call, the last disposal, is for the vibration's sound ID.
    EXPECT_EQ(AudioServicesCalls().calls()[6].arguments[0], Value(int64_t(kSystemSoundID_Vibrate)));
}

} // namespace
