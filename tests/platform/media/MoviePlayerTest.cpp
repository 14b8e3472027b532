/*
 * Shows a movie player over the chat screen and checks, through the simulated user's view of the
 * screen, what it plays and shows, and what it does when closed or given a file that is no movie.
 */
#include "MovieTestFiles.h"
#include "platform/ui/UiTestSupport.h"

#include "platform/media/MPMoviePlayerViewController.h"
#include "platform/ui/SimulatedUser.h"

#include <gtest/gtest.h>

namespace {

using MoviePlayerTest = UiTest;

TEST_F(MoviePlayerTest, PlaysAFileShowingItsLengthUntilThePersonClosesIt)
{
    auto screen = controller("chat");
    show(screen);
    auto player = std::make_shared<MPMoviePlayerViewController>(cameraMoviePath());
    player->moviePlayer().setMovieSourceType(MPMovieSourceType::File);
    // prepareToPlay reads the length before anything is shown: the 2 s camera movie.
    player->moviePlayer().prepareToPlay();
    EXPECT_NEAR(player->moviePlayer().duration(), 2.0, 0.05);
    screen->presentViewController(player, true);
    EXPECT_EQ(player->moviePlayer().playbackState(), MPMoviePlaybackState::Playing);
    EXPECT_NE(SimulatedUser().screenText().find("camera.mov 0:02"), std::string::npos) << SimulatedUser().screenText();

    // Tapping the close text both dismisses the player and stops playback.
    ASSERT_TRUE(SimulatedUser().tapText("完成"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(player->moviePlayer().playbackState(), MPMoviePlaybackState::Stopped);
}

TEST_F(MoviePlayerTest, AFileThatIsNoMovieSaysSoAndNeverPlays)
{
    auto screen = controller("chat");
    show(screen);
    auto player = std::make_shared<MPMoviePlayerViewController>(std::string(CORVEL_SOURCE_DIR) + "/README.md");
    screen->presentViewController(player, true);
    EXPECT_TRUE(player->moviePlayer().hasFailed());
    EXPECT_EQ(player->moviePlayer().playbackState(), MPMoviePlaybackState::Stopped);
    // A file that is no movie sets hasFailed, never starts, and its name appears on screen with a
    // failure text.
    EXPECT_NE(SimulatedUser().screenText().find("README.md 无法播放"), std::string::npos);
}

TEST(MoviePlayerDurationText, RoundsUpToWholeSeconds)
{
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {2.0, "0:02"}, {2.01, "0:03"}, {59.5, "1:00"}, {605, "10:05"}, {-3, "0:00"}, {NAN, "0:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(MPMoviePlayerViewController::durationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
