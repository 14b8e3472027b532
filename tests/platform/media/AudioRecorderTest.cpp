/*
 * Checks the recorder against a simulated microphone whose source is a WAV file. The recorder
 * writes 8 kHz, 16-bit mono PCM after a 44-byte header, meters the input, refuses unsupported
 * settings and reports through its delegate how recording ended. SetUp points the microphone at
 * the speech file and TearDown clears it, so a test that wants silence sets an empty source
 * itself. Recorders made by recorderInto share the fixture's RecorderLog, which keeps the last
 * finish result, the thread that reported it and a count of encode errors. The manual clock alone
 * decides how much audio is captured.
 */
#include "platform/media/AVAudioRecorder.h"
#include "platform/media/Microphone.h"

#include "MediaTestFiles.h"
#include "support/MainLoop.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct RecorderLog : AVAudioRecorderDelegate {
    void audioRecorderDidFinishRecording(AVAudioRecorder&, bool successfully) override
    {
        finished = successfully ? "whole" : "failed";
        thread = std::this_thread::get_id();
    }
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder&, const NSError&) override { encodeErrors++; }
    std::string finished;
    std::thread::id thread;
    int encodeErrors = 0;
};

// 8000 samples a second × 2 bytes × 1 channel gives 16000 data bytes per recorded second, the
// figure the size checks below rely on.
const Value kVoiceSettings = Value::Dictionary{
    {AVSampleRateKey, 8000.0}, {AVFormatIDKey, kAudioFormatLinearPCM}, {AVLinearPCMBitDepthKey, 16}, {AVNumberOfChannelsKey, 1}};

class AudioRecorderTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        Microphone::setSource(speechWavPath());
    }
    void TearDown() override
    {
        Microphone::setSource("");
        ManualClockTest::TearDown();
    }
    std::shared_ptr<AVAudioRecorder> recorderInto(const std::string& name)
    {
        auto recorder = AVAudioRecorder::initWithURL(folder.path() + "/" + name, kVoiceSettings);
        if (recorder)
            recorder->setDelegate(log);
        return recorder;
    }

    TempDataFolder folder;
    std::shared_ptr<RecorderLog> log = std::make_shared<RecorderLog>();
};

TEST_F(AudioRecorderTest, RecordsWhatTheMicrophoneHearsForAsLongAsItRecords)
{
    auto recorder = recorderInto("voice.wav");
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(std::filesystem::exists(recorder->url())) << "the file is there from the start";
    Clock::advance(1.0);
    recorder->stop();

    EXPECT_EQ(log->finished, "whole");
    const std::string wav = fileBytes(recorder->url());
    // 1 s at 16000 bytes per second, after the 44-byte header.
    ASSERT_EQ(wav.size(), 44u + 16000);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    std::vector<int16_t> heard = samplesAfter(wav, 44);
    // The speech file's samples start at byte 78, and the recording's start at byte 44; the two
    // must match sample for sample from the start.
    std::vector<int16_t> spoken = samplesAfter(fileBytes(speechWavPath()), 78);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), spoken.begin()));

    EXPECT_TRUE(recorder->deleteRecording());
    EXPECT_FALSE(std::filesystem::exists(recorder->url()));
}

TEST_F(AudioRecorderTest, RecordingLongerThanTheSourceEndsInSilence)
{
    // An empty source gives silence: 0.5 s × 8000 = 4000 samples, all of them zero.
    Microphone::setSource("");
    auto silent = recorderInto("silent.wav");
    silent->record();
    Clock::advance(0.5);
    silent->stop();
    std::vector<int16_t> heard = samplesAfter(fileBytes(silent->url()), 44);
    ASSERT_EQ(heard.size(), 4000u);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t s) { return s == 0; }));

    Microphone::setSource(speechWavPath());
    auto longer = recorderInto("longer.wav");
    longer->record();
    Clock::advance(3.0);
    longer->stop();
    heard = samplesAfter(fileBytes(longer->url()), 44);
    ASSERT_EQ(heard.size(), 24000u);
    // 3 s gives 24000 samples. The speech source holds 2.51 s × 8000 = 20080, so every sample past
    // that point is silence.
    EXPECT_TRUE(std::all_of(heard.begin() + 20080, heard.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(AudioRecorderTest, MeterFollowsTheMicrophone)
{
    auto recorder = recorderInto("meter.wav");
    recorder->setMeteringEnabled(true);
    recorder->record();
    Clock::advance(0.5);  // the pause after "Hello,"
    recorder->updateMeters();
    // -160 is the meter's reading for silence, and also what it falls back to once recording has
    // stopped.
    EXPECT_EQ(recorder->peakPowerForChannel(0), -160);

    Clock::advance(0.5);
    recorder->updateMeters();
    const float speech = recorder->peakPowerForChannel(0);
    EXPECT_GT(speech, -30);
    EXPECT_LE(speech, 0);
    EXPECT_LT(recorder->averagePowerForChannel(0), speech);
    recorder->stop();
    recorder->updateMeters();
    EXPECT_EQ(recorder->peakPowerForChannel(0), -160) << "nothing records";
}

TEST_F(AudioRecorderTest, RefusesSettingsAndPlacesItCannotRecord)
{
    for (auto [key, value] : {std::pair<const char*, Value>{AVFormatIDKey, 1633772320L},  // AAC
                              {AVNumberOfChannelsKey, 2}, {AVLinearPCMBitDepthKey, 24}, {AVSampleRateKey, 4000.0}}) {
        SCOPED_TRACE(key);
        Value settings = kVoiceSettings;
        settings.mutableDictionary()[key] = value;
        NSError error;
        EXPECT_FALSE(AVAudioRecorder::initWithURL(folder.path() + "/x.wav", settings, &error));
        EXPECT_EQ(error.code, 1718449215);
    }
    // A folder that doesn't exist is not caught when the recorder is made, only when record()
    // tries to open the file.
    auto nowhere = AVAudioRecorder::initWithURL(folder.path() + "/missing/x.wav", kVoiceSettings);
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(nowhere->record());
    EXPECT_FALSE(nowhere->isRecording());
}

TEST_F(AudioRecorderTest, AFullDiskIsNamedAtTheStartAndAtTheEndOfARecording)
{
    SmallDisk disk;
    // The test needs a small mounted disk that it can fill; where none can be mounted, the test is
    // skipped with the reason.
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    auto recorder = AVAudioRecorder::initWithURL(disk.path() + "/voice.wav", kVoiceSettings);
    recorder->setDelegate(log);
    disk.fill();
    // failure() gives the reason the last record failed, and a later successful record() clears it
    // to empty.
    EXPECT_FALSE(recorder->record());
    EXPECT_EQ(recorder->failure(), "the disk is full");

    disk.giveBack();
    ASSERT_TRUE(recorder->record());
    EXPECT_EQ(recorder->failure(), "");
    // Filling the disk in the middle of a recording makes the finish report unsuccessful and sets
    // the same failure text.
    disk.fill();
    Clock::advance(2.0);
    recorder->stop();
    EXPECT_EQ(log->finished, "failed");
    EXPECT_EQ(recorder->failure(), "the disk is full");
}

TEST_F(AudioRecorderTest, StopFromAnotherThreadReportsOnThatThread)
{
    auto recorder = recorderInto("thread.wav");
    recorder->record();
    Clock::advance(0.2);
    std::thread::id stopper;
    // stop() runs on a second thread, and the finish is reported on that thread, not on the main
    // one.
    std::thread([&] {
        stopper = std::this_thread::get_id();
        recorder->stop();
    }).join();
    EXPECT_EQ(log->finished, "whole");
    EXPECT_EQ(log->thread, stopper);
    // 0.2 s × 16000 bytes per second = 3200 data bytes after the header.
    EXPECT_EQ(fileBytes(recorder->url()).size(), 44u + 3200);
}

} // namespace
