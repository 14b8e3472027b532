/*
 * Checks that the audio player, driven by a manual clock and the main run loop, plays a PCM WAV
 * for its duration, pauses, stops and reports to its delegate. Each test makes its players through
 * playerOf, which attaches the fixture's shared PlayerLog, so the assertions compare recorded
 * event strings. Time only moves through Clock::advance, and delegate calls are only checked after
 * RunLoop::main().runUntilIdle() has drained pending work.
 */
#include "platform/media/AVAudioPlayer.h"

#include "MediaTestFiles.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

// Turns each delegate call into one string, so a test can compare the whole sequence at once;
// decode errors carry their numeric code.
struct PlayerLog : AVAudioPlayerDelegate {
    void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool successfully) override
    {
        events.push_back(successfully ? "finished" : "finished unsuccessfully");
    }
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, const NSError& error) override
    {
        events.push_back("decode error " + std::to_string(error.code));
    }
    std::vector<std::string> events;
};

class AudioPlayerTest : public ManualClockTest {
protected:
    // Returns null and sets no delegate when the file can't be opened, so callers must check the
    // result before use.
    std::shared_ptr<AVAudioPlayer> playerOf(const std::string& path)
    {
        auto player = AVAudioPlayer::initWithContentsOfURL(path);
        if (player)
            player->setDelegate(log);
        return player;
    }

    TempDataFolder folder;
    std::shared_ptr<PlayerLog> log = std::make_shared<PlayerLog>();
};

TEST_F(AudioPlayerTest, PlaysForTheFilesDurationOnThePlatformClock)
{
    auto player = playerOf(speechWavPath());
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 2.51);
    EXPECT_TRUE(player->prepareToPlay());
    EXPECT_TRUE(player->play());

    // The file is 2.51 s long and plays for 1.0 s here. Pausing right after the run loop drains
    // keeps currentTime at exactly 1.0. The 5 s that follow must neither move it nor end the file.
    Clock::advance(1.0);
    RunLoop::main().runUntilIdle();
    player->pause();
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
    Clock::advance(5.0);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(log->events.empty()) << "paused";

    player->play();
    // 1.0 + 1.5 = 2.5 s is still short of 2.51, so nothing finishes yet; the next 0.02 s takes it
    // to 2.52, past the end.
    Clock::advance(1.5);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(log->events.empty());
    Clock::advance(0.02);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(log->events, std::vector<std::string>{"finished"});
}

TEST_F(AudioPlayerTest, StoppedOrReleasedPlayerTellsNothing)
{
    auto stopped = playerOf(speechWavPath());
    auto released = playerOf(speechWavPath());
    stopped->play();
    released->play();
    stopped->stop();
    // Dropping the only reference ends the player while it plays. Neither it nor the stopped one
    // may report finishing after 3 s, which outlasts the file.
    released.reset();
    Clock::advance(3);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(log->events.empty());
    EXPECT_EQ(stopped->currentTime(), 0);
}

TEST_F(AudioPlayerTest, FileThatLosesItsSamplesWhilePlayingEndsWithADecodeError)
{
    const std::string path = folder.path() + "/cut.wav";
    std::filesystem::copy_file(speechWavPath(), path);
    auto player = playerOf(path);
    player->play();
    // Truncating the file to 1000 bytes during playback leaves far fewer samples than the header
    // promised, so the end is reported as a decode error instead of a finish.
    std::filesystem::resize_file(path, 1000);
    Clock::advance(3);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(log->events, std::vector<std::string>{"decode error 1685348671"});
}

TEST_F(AudioPlayerTest, FilesThatAreNotPcmWavGiveAnError)
{
    const std::string bytes = fileBytes(speechWavPath());
    struct Case {
        const char* what;
        std::string content;  // empty: no file
        long code;
    } cases[] = {
        {"missing", "", 2003334207},
        {"AMR", "#!AMR\n<0123456789", 1954115647},
        {"cut in its header", bytes.substr(0, 30), 1954115647},
        {"compressed", bytes.substr(0, 20) + '\x55' + bytes.substr(21), 1954115647},
    };
    // Each case removes or rewrites the same path, so no case sees the file of the one before; the
    // code comes back through the error out-parameter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.path() + "/bad.wav";
        std::filesystem::remove(path);
        if (!c.content.empty())
            std::ofstream(path, std::ios::binary) << c.content;
        NSError error;
        EXPECT_FALSE(AVAudioPlayer::initWithContentsOfURL(path, &error));
        EXPECT_EQ(error.code, c.code);
    }
}

} // namespace
