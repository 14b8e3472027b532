/*
 * Drives the shared chat recording device with a simulated microphone playing the speech fixture
 * and a manually advanced clock. Starting records a WAV file and puts the audio session in the
 * record category. Stopping converts the file to AMR on the recorder's thread and hands the path,
 * whole-second duration and any error to a completion. Refused starts, early stops, failed
 * conversions, full disks and cancels are checked for their error codes, for the files they leave
 * and for the session state afterwards. The device and the session are process-wide, so teardown
 * cancels any recording and resets both.
 */
#include "chat/voice/AudioRecorderUtil.h"
#include "chat/voice/ChatDeviceManager.h"

#include "VoiceTestFiles.h"
#include "support/MainLoop.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"

#include "platform/foundation/DataFolder.h"
#include "platform/media/AVAudioSession.h"
#include "platform/media/Microphone.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

namespace {

// What a stop completion reported, possibly from the recorder's thread.
struct StopReport {
    // Returns a completion that captures the report by pointer, so the report must outlive the
    // delivery. It stores everything under the mutex because the recorder's thread may deliver it
    // while the test thread polls hasArrived.
    ChatDeviceManager::RecordCompletion add()
    {
        return [this](std::optional<std::string> path, int duration, std::optional<NSError> error) {
            std::lock_guard lock(mutex);
            this->path = path;
            this->duration = duration;
            code = error ? error->code : 0;
            thread = std::this_thread::get_id();
            arrived = true;
        };
    }
    bool hasArrived()
    {
        std::lock_guard lock(mutex);
        return arrived;
    }
    std::mutex mutex;
    bool arrived = false;
    std::optional<std::string> path;
    // -1 tells a completion that never ran from one that reported a zero duration.
    int duration = -1;
    long code = 0;
    std::thread::id thread;
};

class VoiceRecordingTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        // Every recording here hears the same speech, so the sizes and content of the AMR files
        // are predictable.
        Microphone::setSource(speechWavPath());
    }
    void TearDown() override
    {
        // Cancelling first keeps a recorder left running by a failed test from refusing the next
        // test's start.
        device.cancelCurrentRecording();
        Microphone::setSource("");
        // The device keeps its own record of the session for the process: both start over.
        device.setupAudioSessionCategory(VoiceSessionModeAmbient, false);
        session.reset();
        ManualClockTest::TearDown();
    }
    std::optional<NSError> start(const std::string& name)
    {
        // Starts as a placeholder error, so a start whose callback has not run by the time it
        // returns reads as a failure, not as success.
        std::optional<NSError> result = NSError{"not called", 0, Value()};
        device.asyncStartRecordingWithFileName(name, [&](std::optional<NSError> error) { result = error; });
        return result;
    }
    std::string recording(const std::string& file) const { return ChatDeviceManager::recordingFolder() + "/" + file; }

    TempDataFolder folder;
    ChatDeviceManager& device = ChatDeviceManager::sharedInstance();
    AVAudioSession& session = AVAudioSession::sharedInstance();
};

TEST_F(VoiceRecordingTest, ThreadOfTheRecorderHandsOverTheAmrFileOfAStop)
{
    EXPECT_FALSE(start("1797037200123"));
    EXPECT_TRUE(device.isRecording());
    EXPECT_EQ(session.category(), AVAudioSessionCategoryRecord);
    EXPECT_TRUE(session.isActive());
    EXPECT_TRUE(std::filesystem::exists(recording("1797037200123.wav")));

    Clock::advance(1.9);
    StopReport report;
    device.asyncStopRecordingWithCompletion(report.add());
    ASSERT_TRUE(spinUntil([&] { return report.hasArrived(); }));
    EXPECT_NE(report.thread, std::this_thread::get_id()) << "the recorder's end report comes off the main thread";
    EXPECT_EQ(report.path, recording("1797037200123.amr"));
    // The duration is counted in whole seconds: 1.9 s reports 1.
    EXPECT_EQ(report.duration, 1);
    EXPECT_EQ(report.code, 0);
    // 1.9 s at 8000 Hz is 15200 samples, or 95 frames of 160; each MR122 frame is one header byte
    // and 31 speech bytes, after the 6-byte magic.
    EXPECT_EQ(readBytes(*report.path).size(), 6 + 95 * 32u) << "1.9 s, 95 frames";
    EXPECT_FALSE(std::filesystem::exists(recording("1797037200123.wav"))) << "deleted once converted";
    EXPECT_FALSE(device.isRecording());
    // Deactivation may come after the completion, so it is polled for rather than checked at once.
    ASSERT_TRUE(spinUntil([&] { return !session.isActive(); }));
    EXPECT_EQ(session.category(), AVAudioSessionCategoryAmbient);
}

TEST_F(VoiceRecordingTest, ThreadOfTheRecorderGivesFiftyFramesForOneSecond)
{
    start("one");
    Clock::advance(1.0);
    StopReport report;
    device.asyncStopRecordingWithCompletion(report.add());
    ASSERT_TRUE(spinUntil([&] { return report.hasArrived(); }));
    Bytes amr = readBytes(recording("one.amr"));
    // One second is 8000 samples, or 50 frames of 32 bytes.
    EXPECT_EQ(amr.size(), 6 + 50 * 32u);
    Samples spoken = speechSamples();
    spoken.resize(8000);
    // The reference encodes in the default MR122 mode without DTX, so the device must encode the
    // same way to match byte for byte.
    EXPECT_TRUE(sameContent(amr, referenceEncode(spoken))) << "the microphone's speech, encoded";
}

// The stop must not hand over a path where no AMR file is: the chat would send a message that fails.
TEST_F(VoiceRecordingTest, ThreadOfTheRecorderReportsARecordingThatDidNotBecomeAnAmrFile)
{
    start("blocked");
    std::filesystem::create_directories(recording("blocked.amr"));  // the AMR file cannot be put there
    Clock::advance(1.5);
    StopReport report;
    device.asyncStopRecordingWithCompletion(report.add());
    ASSERT_TRUE(spinUntil([&] { return report.hasArrived(); }));
    EXPECT_EQ(report.code, -101);
    EXPECT_FALSE(report.path);
    EXPECT_FALSE(std::filesystem::exists(recording("blocked.wav"))) << "nothing of a recording that cannot be sent stays";
    EXPECT_EQ(AudioRecorderUtil::lastFailure(), "the recording cannot be converted");
    ASSERT_TRUE(spinUntil([&] { return !session.isActive(); }));
}

TEST_F(VoiceRecordingTest, TooShortStopReportsAtOnceAndStopsTheRecorderASecondLater)
{
    start("short");
    Clock::advance(0.4);
    StopReport report;
    device.asyncStopRecordingWithCompletion(report.add());
    // Reported synchronously: no spin is needed, unlike the stops that convert.
    EXPECT_TRUE(report.hasArrived());
    EXPECT_EQ(report.code, -100);
    EXPECT_FALSE(report.path);
    EXPECT_TRUE(device.isRecording()) << "runs one more second";

    // After the extra second the recorder stops by itself and discards its file.
    Clock::advance(1.0);
    ASSERT_TRUE(spinUntil([&] { return !device.isRecording() && !session.isActive(); }));
    EXPECT_FALSE(std::filesystem::exists(recording("short.wav"))) << "nothing is sent of it: no file stays";
    EXPECT_FALSE(std::filesystem::exists(recording("short.amr")));
}

TEST_F(VoiceRecordingTest, StartsAndStopsThatAreRefused)
{
    StopReport notBegun;
    device.asyncStopRecordingWithCompletion(notBegun.add());
    // A stop with nothing recording answers at once, with a code of its own.
    EXPECT_EQ(notBegun.code, -103);

    // An empty file name is refused before anything records.
    EXPECT_EQ(start("")->code, 1010);
    EXPECT_FALSE(device.isRecording());
    EXPECT_FALSE(start("first"));
    // A start while recording is refused and creates no second file.
    EXPECT_EQ(start("second")->code, -102);
    EXPECT_FALSE(std::filesystem::exists(recording("second.wav")));
}

// The recorder cannot make its file: the start fails at once rather than leave a recorder that never
// ends, which would refuse every later start.
TEST_F(VoiceRecordingTest, StartWhoseFileCannotBeMadeLeavesNothingRecording)
{
    std::filesystem::create_directories(std::filesystem::path(ChatDeviceManager::recordingFolder()).parent_path());
    // A plain file in place of the recording folder makes creating the recording file fail.
    writeBytes(ChatDeviceManager::recordingFolder(), "a file where the folder should be");
    EXPECT_EQ(start("blocked")->code, 1036);
    EXPECT_FALSE(device.isRecording());
    // Once the obstacle is gone, starts are accepted again, so the failed start left no recorder
    // behind.
    std::filesystem::remove(ChatDeviceManager::recordingFolder());
    EXPECT_FALSE(start("free"));
    EXPECT_TRUE(device.isRecording());
}

TEST_F(VoiceRecordingTest, ADiskWithoutRoomIsNamedAtTheStartAndAtTheEndOfARecording)
{
    SmallDisk disk;
    // The test needs a small mounted volume; where none can be mounted, it is skipped rather than
    // failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // Recordings follow the data folder, so pointing it at the small disk puts them there.
    DataFolder::set(disk.path());
    std::filesystem::create_directories(ChatDeviceManager::recordingFolder());
    disk.fill();
    EXPECT_EQ(start("full")->code, 1036);
    EXPECT_EQ(AudioRecorderUtil::lastFailure(), "the disk is full");
    EXPECT_TRUE(std::filesystem::is_empty(ChatDeviceManager::recordingFolder())) << "no empty file is left";

    disk.giveBack();
    EXPECT_FALSE(start("then"));
    // A successful start clears the failure text of the previous one.
    EXPECT_EQ(AudioRecorderUtil::lastFailure(), "");
    // Filling the disk mid-recording moves the failure to the end of the recording.
    disk.fill();
    Clock::advance(1.5);
    StopReport report;
    device.asyncStopRecordingWithCompletion(report.add());
    ASSERT_TRUE(spinUntil([&] { return report.hasArrived(); }));
    EXPECT_FALSE(report.path);
    EXPECT_EQ(AudioRecorderUtil::lastFailure(), "the disk is full");
    EXPECT_TRUE(std::filesystem::is_empty(ChatDeviceManager::recordingFolder())) << "no piece of it is left";
    ASSERT_TRUE(spinUntil([&] { return !session.isActive(); }));
    // Points the data folder back at the fixture's temporary folder, so teardown and later tests
    // do not write to the small disk.
    DataFolder::set(folder.path());
}

TEST_F(VoiceRecordingTest, WhatAnEarlierRunLeftInTheRecordingFolderGoesAtTheStart)
{
    std::filesystem::create_directories(ChatDeviceManager::recordingFolder() + "/inner");
    std::ofstream(recording("cut.wav")) << "RIFF";
    std::ofstream(recording("empty.wav"));
    // The cleanup empties the folder of all three kinds of leftover: a subfolder, a truncated WAV
    // and an empty file.
    ChatDeviceManager::removeLeftoverRecordings();
    EXPECT_TRUE(std::filesystem::is_empty(ChatDeviceManager::recordingFolder()));
    EXPECT_FALSE(start("next")) << "recording goes on as before";
}

TEST_F(VoiceRecordingTest, CancelDropsTheRecordingWithItsFileAndKeepsTheSession)
{
    start("cancelled");
    Clock::advance(2);
    // Unlike a stop, a cancel leaves the session in the record category and active.
    device.cancelCurrentRecording();
    EXPECT_FALSE(device.isRecording());
    EXPECT_FALSE(std::filesystem::exists(recording("cancelled.wav")));
    EXPECT_EQ(session.category(), AVAudioSessionCategoryRecord);
    EXPECT_TRUE(session.isActive());
}

TEST_F(VoiceRecordingTest, MeterAndMicrophoneCheck)
{
    EXPECT_EQ(device.emPeekRecorderVoiceMeter(), 0) << "nothing records";
    start("meter");
    Clock::advance(1.0);
    const double level = device.emPeekRecorderVoiceMeter();
    EXPECT_GT(level, 0.05);
    EXPECT_LE(level, 1.0);

    struct Case {
        bool offered;
        AVAudioSessionRecordPermission permission;
        bool available;
    } cases[] = {
        {true, AVAudioSessionRecordPermission::Granted, true},
        {true, AVAudioSessionRecordPermission::Denied, false},
        {true, AVAudioSessionRecordPermission::Undetermined, false},  // the answer comes later
        {false, AVAudioSessionRecordPermission::Denied, true},
    };
    // Availability is true whenever no permission request is offered, whatever the answer. When a
    // request is offered, only a granted permission counts, and an undetermined one reads as
    // unavailable.
    for (const Case& c : cases) {
        session.setOffersRecordPermissionRequest(c.offered);
        session.setRecordPermission(c.permission);
        EXPECT_EQ(device.emCheckMicrophoneAvailability(), c.available);
    }
}

} // namespace
