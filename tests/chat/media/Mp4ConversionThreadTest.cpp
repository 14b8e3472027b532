/*
 * Checks that Mp4Conversion::convert2Mp4 writes an H.264 MP4 beside its input and returns that
 * file's path, or returns nothing for a file that is no movie. Each test copies the same
 * two-second camera movie into a fresh temporary folder under a chosen name, so the expected
 * output path follows from that folder. An input already named .mp4 gets an .export.mp4 sibling,
 * so the input is kept. copy_file throws if the target name is already taken.
 */
#include "support/TempDataFolder.h"

#include "chat/media/Mp4Conversion.h"
#include "platform/media/MovieFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

class Mp4ConversionThreadTest : public ::testing::Test {
protected:
    std::string copyMovie(const std::string& name)
    {
        std::string path = folder.path() + "/" + name;
        std::filesystem::copy_file(std::string(CORVEL_SOURCE_DIR) + "/tests/platform/media/movies/camera.mov", path);
        return path;
    }
    TempDataFolder folder;
};

TEST_F(Mp4ConversionThreadTest, AMovieBecomesAnMp4BesideIt)
{
    std::string movie = copyMovie("capture.MOV");
    std::optional<std::string> mp4 = Mp4Conversion::convert2Mp4(movie);
    ASSERT_TRUE(mp4);
    EXPECT_EQ(*mp4, folder.path() + "/capture.mp4");
    std::optional<MovieInfo> info = MovieFile::probe(*mp4);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->videoCodec, "h264");
    EXPECT_NEAR(info->durationSeconds, 2.0, 0.1);
}

TEST_F(Mp4ConversionThreadTest, AnMp4IsNeverWrittenOverItself)
{
    std::string movie = copyMovie("capture.mp4");
    std::optional<std::string> mp4 = Mp4Conversion::convert2Mp4(movie);
    ASSERT_TRUE(mp4);
    EXPECT_EQ(*mp4, folder.path() + "/capture.export.mp4");
    EXPECT_TRUE(MovieFile::probe(*mp4));
    EXPECT_TRUE(MovieFile::probe(movie));
}

TEST_F(Mp4ConversionThreadTest, AFileThatIsNoMovieGivesNothingAndWritesNothing)
{
    std::string text = folder.path() + "/notes.mov";
    // A text file with a movie extension: the extension alone must not make it convertible, and no
    // MP4 may be left behind.
    std::ofstream(text) << "no movie";
    EXPECT_EQ(Mp4Conversion::convert2Mp4(text), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/notes.mp4"));
}

}  // namespace
