/*
 * Drives AVAssetExportSession over the fixture movies and checks what it writes. Each test builds
 * a session on an AVURLAsset, points it at out.mp4 in a fresh temporary folder, starts the
 * asynchronous export and spins the main loop until the completion handler has run. The written
 * file is then judged by MovieFile::probe and by counting the video frames libavcodec decodes from
 * it. Files that are no movie, a cancel issued before the start and a file type other than MPEG-4
 * must end in Failed or Cancelled with no out.mp4 left.
 */
#include "MediaTestFiles.h"
#include "MovieTestFiles.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include "platform/media/AVAssetExportSession.h"
#include "platform/media/MovieFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

class MovieExportThreadTest : public ::testing::Test {
protected:
    // Exports `input` to out.mp4 with `preset` and waits for the completion, which must come off the
    // main thread.
    std::shared_ptr<AVAssetExportSession> exportMovie(const std::string& input, const std::string& preset)
    {
        auto session = std::make_shared<AVAssetExportSession>(AVURLAsset::URLAssetWithURL(input), preset);
        session->setOutputURL(output);
        session->setOutputFileType(AVFileTypeMPEG4);
        session->setShouldOptimizeForNetworkUse(true);
        // Both flags live in shared_ptrs copied into the handler, so the handler still has them if
        // the 60 s wait gives up and this function returns first.
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto offMain = std::make_shared<std::atomic<bool>>(false);
        session->exportAsynchronouslyWithCompletionHandler([done, offMain] {
            *offMain = !isMainThread();
            *done = true;
        });
        EXPECT_TRUE(spinUntil([&] { return done->load(); }, std::chrono::seconds(60)));
        EXPECT_TRUE(offMain->load());
        return session;
    }

    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        std::string path = folder.path() + "/" + name;
        // The temporary stream is closed, and so flushed, at the end of the statement, before the
        // path is handed to any reader.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TempDataFolder folder;
    // Declared after folder so that folder is already constructed when its path is read here;
    // swapping the two members would read a folder not yet built.
    std::string output = folder.path() + "/out.mp4";
};

TEST_F(MovieExportThreadTest, CameraMovieIsCopiedIntoAPlayableMp4)
{
    auto asset = AVURLAsset::URLAssetWithURL(cameraMoviePath());
    // The camera movie can be copied as it is, so the passthrough preset is offered alongside the
    // encoding one, in this order.
    EXPECT_EQ(AVAssetExportSession::exportPresetsCompatibleWithAsset(*asset),
              (std::vector<std::string>{AVAssetExportPresetHighestQuality, AVAssetExportPresetPassthrough}));

    auto session = exportMovie(cameraMoviePath(), AVAssetExportPresetHighestQuality);
    ASSERT_EQ(session->status(), AVAssetExportSessionStatus::Completed) << session->error();
    std::optional<MovieInfo> info = MovieFile::probe(output);
    ASSERT_TRUE(info);
    EXPECT_NE(info->containerName.find("mp4"), std::string::npos);
    EXPECT_EQ(info->videoCodec, "h264");
    EXPECT_EQ(info->audioCodec, "aac");
    EXPECT_EQ(info->width, 160);
    EXPECT_NEAR(info->durationSeconds, 2.0, 0.1);
    // 2 s at 15 frames a second gives the 30 frames the copy must still decode.
    EXPECT_EQ(decodedVideoFrames(output), 30);
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));
}

TEST_F(MovieExportThreadTest, VideoMp4CannotCarryIsEncodedAgainAtItsOwnSize)
{
    auto asset = AVURLAsset::URLAssetWithURL(mjpegMoviePath());
    // Nothing to copy as it is: only the preset that encodes.
    EXPECT_EQ(AVAssetExportSession::exportPresetsCompatibleWithAsset(*asset),
              std::vector<std::string>{AVAssetExportPresetHighestQuality});
    // An incompatible preset gives no session at all from the factory, while the constructor in
    // exportMovie still builds one.
    EXPECT_EQ(AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetPassthrough), nullptr);

    auto session = exportMovie(mjpegMoviePath(), AVAssetExportPresetHighestQuality);
    ASSERT_EQ(session->status(), AVAssetExportSessionStatus::Completed) << session->error();
    std::optional<MovieInfo> info = MovieFile::probe(output);
    ASSERT_TRUE(info);
    // Either encoder result is accepted; only the size and the 10 frames of 1 s at 10 frames a
    // second are fixed.
    EXPECT_TRUE(info->videoCodec == "h264" || info->videoCodec == "mpeg4") << info->videoCodec;
    EXPECT_EQ(info->width, 96);
    EXPECT_EQ(info->height, 72);
    EXPECT_EQ(decodedVideoFrames(output), 10);
}

TEST_F(MovieExportThreadTest, SoundMp4CannotCarryIsEncodedAgainAsAacOfTheSameLength)
{
    auto asset = AVURLAsset::URLAssetWithURL(pcmSoundMoviePath());
    EXPECT_EQ(AVAssetExportSession::exportPresetsCompatibleWithAsset(*asset),
              std::vector<std::string>{AVAssetExportPresetHighestQuality});

    auto session = exportMovie(pcmSoundMoviePath(), AVAssetExportPresetHighestQuality);
    ASSERT_EQ(session->status(), AVAssetExportSessionStatus::Completed) << session->error();
    std::optional<MovieInfo> info = MovieFile::probe(output);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->videoCodec, "h264") << "the picture is copied";
    EXPECT_EQ(decodedVideoFrames(output), 10);
    // Both decodes count every audio sample, so seconds is samples divided by rate: 16000 samples
    // at 16 kHz give the 1.0 s checked below.
    DecodedSound source = decodedSound(pcmSoundMoviePath());
    DecodedSound written = decodedSound(output);
    ASSERT_NEAR(source.seconds, 1.0, 0.01);
    EXPECT_EQ(written.codec, "aac");
    // The stereo of the PCM source survives the change to AAC.
    EXPECT_EQ(written.channels, 2);
    EXPECT_NEAR(written.seconds, source.seconds, 0.07) << "within one AAC frame (64 ms at 16 kHz)";
}

TEST_F(MovieExportThreadTest, FilesThatAreNoMovieFailCleanlyAndLeaveNoOutput)
{
    // The camera movie's bytes are the source of the truncated case; the picture is a real image
    // file, not a movie.
    std::string movie = fileBytes(cameraMoviePath());
    std::string picture = fileBytes(std::string(CORVEL_SOURCE_DIR) + "/resources/placeholder.jpg");
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"text", writeFile("notes.mov", "just some words, not a movie\n")},
        {"empty", writeFile("empty.mov", "")},
        {"cut before its index", writeFile("cut.mov", movie.substr(0, movie.size() / 3))},
        {"picture", writeFile("photo.mov", picture)},
        {"missing", folder.path() + "/gone.mov"},
    };
    // Every case shares the one out.mp4 path, so anything a failed case left behind would also
    // fail the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = AVURLAsset::URLAssetWithURL(c.path);
        EXPECT_FALSE(asset->isPlayable());
        EXPECT_TRUE(AVAssetExportSession::exportPresetsCompatibleWithAsset(*asset).empty());
        EXPECT_EQ(AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetHighestQuality), nullptr);
        // A session made directly still runs and must fail on its own with an error text, rather
        // than never calling back.
        auto session = exportMovie(c.path, AVAssetExportPresetHighestQuality);
        EXPECT_EQ(session->status(), AVAssetExportSessionStatus::Failed);
        EXPECT_FALSE(session->error().empty());
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(MovieExportThreadTest, DamagedSamplesGiveAPlayableFileOrAFailureNeverACrash)
{
    std::string movie = fileBytes(cameraMoviePath());
    // Every 97th byte of the middle half is flipped: for a 30000-byte file that is bytes 7500,
    // 7597 and so on below 22500, 155 bytes in all, leaving the first and last quarters untouched.
    for (size_t at = movie.size() / 4; at < movie.size() * 3 / 4; at += 97)
        movie[at] = char(movie[at] ^ 0x5A);
    std::string path = writeFile("damaged.mov", movie);
    auto session = exportMovie(path, AVAssetExportPresetHighestQuality);
    // Either outcome passes; a file reported complete must at least open in libavcodec, since
    // decodedVideoFrames gives -1 only when it cannot.
    if (session->status() == AVAssetExportSessionStatus::Completed)
        EXPECT_GE(decodedVideoFrames(output), 0);
    else
        EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(MovieExportThreadTest, ACancelledExportLeavesNoFile)
{
    auto session = std::make_shared<AVAssetExportSession>(AVURLAsset::URLAssetWithURL(cameraMoviePath()),
                                                          AVAssetExportPresetHighestQuality);
    session->setOutputURL(output);
    session->setOutputFileType(AVFileTypeMPEG4);
    // Cancelling before the export starts is enough for it to finish as Cancelled without writing
    // anything.
    session->cancelExport();
    std::atomic<bool> done = false;
    session->exportAsynchronouslyWithCompletionHandler([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    EXPECT_EQ(session->status(), AVAssetExportSessionStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(output + ".part"));
}

TEST_F(MovieExportThreadTest, OnlyMp4IsWritten)
{
    auto session = std::make_shared<AVAssetExportSession>(AVURLAsset::URLAssetWithURL(cameraMoviePath()),
                                                          AVAssetExportPresetHighestQuality);
    session->setOutputURL(output);
    // Any type other than AVFileTypeMPEG4 ends in Failed and no file.
    session->setOutputFileType("com.apple.quicktime-movie");
    std::atomic<bool> done = false;
    session->exportAsynchronouslyWithCompletionHandler([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    EXPECT_EQ(session->status(), AVAssetExportSessionStatus::Failed);
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
