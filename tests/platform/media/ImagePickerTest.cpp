/*
 * Checks the image picker without a screen. Picking a file hands the delegate either an image with
 * its bytes or a copy of a movie in the temporary folder. Refused picks return a message and tell
 * the delegate nothing. Filming starts a capture and stopping ends it, and leftover copies of
 * ended processes are cleaned up. SetUp points the static temporary folder at a per-test folder
 * and TearDown clears it. pickFile and filmMovie return an empty string on success and a message
 * otherwise. The last fixture shows the picker on screen and taps its buttons through a simulated
 * user.
 */
#include "platform/ui/UiTestSupport.h"
#include "support/TempDataFolder.h"

#include "platform/ui/SimulatedUser.h"

#include "platform/media/UIImagePickerController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps every pick and counts cancels, so tests can check that refused picks and cancels deliver
// nothing else.
struct PickLog : UIImagePickerControllerDelegate {
    void imagePickerController(UIImagePickerController&, const UIImagePickerInfo& info) override { picks.push_back(info); }
    void imagePickerControllerDidCancel(UIImagePickerController&) override { ++cancels; }
    std::vector<UIImagePickerInfo> picks;
    int cancels = 0;
};

class ImagePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIImagePickerController::setTemporaryDirectory(folder.path());
        picker->setDelegate(log);
    }
    void TearDown() override { UIImagePickerController::setTemporaryDirectory({}); }

    TempDataFolder folder;
    std::shared_ptr<UIImagePickerController> picker = std::make_shared<UIImagePickerController>();
    std::shared_ptr<PickLog> log = std::make_shared<PickLog>();
    std::string photo = std::string(CORVEL_SOURCE_DIR) + "/resources/placeholder.jpg";
    std::string movie = std::string(CORVEL_SOURCE_DIR) + "/tests/platform/media/movies/camera.mov";
};

TEST_F(ImagePickerTest, APictureComesAsTheOriginalImageWithItsBytes)
{
    // An empty result means the pick was accepted. A picture comes as a decoded image plus its
    // file bytes, with no media URL.
    EXPECT_EQ(picker->pickFile(photo), "");
    ASSERT_EQ(log->picks.size(), 1u);
    const UIImagePickerInfo& info = log->picks[0];
    EXPECT_EQ(info.mediaType, kUTTypeImage);
    ASSERT_TRUE(info.originalImage);
    EXPECT_GT(info.originalImage->size().width, 0);
    EXPECT_EQ(info.originalImage->data().bytes.size(), std::filesystem::file_size(photo));
    EXPECT_TRUE(info.mediaURL.empty());
}

TEST_F(ImagePickerTest, AMovieFromTheCameraIsACopyTheAppMayDelete)
{
    picker->setSourceType(UIImagePickerControllerSourceType::Camera);
    picker->setMediaTypes({kUTTypeImage, kUTTypeMovie});
    EXPECT_EQ(picker->pickFile(movie), "");
    ASSERT_EQ(log->picks.size(), 1u);
    const UIImagePickerInfo& info = log->picks[0];
    EXPECT_EQ(info.mediaType, kUTTypeMovie);
    EXPECT_EQ(info.originalImage, nullptr);
    // The movie is copied into the temporary folder, so its URL differs from the source and the
    // app can remove the copy without touching the original.
    EXPECT_NE(info.mediaURL, movie);
    EXPECT_EQ(info.mediaURL.rfind(folder.path(), 0), 0u);
    EXPECT_EQ(std::filesystem::file_size(info.mediaURL), std::filesystem::file_size(movie));
    std::filesystem::remove(info.mediaURL);
    EXPECT_TRUE(std::filesystem::exists(movie));
}

// A process killed while it sent a movie left its copy and the export beside it: the next start
// removes them, and only them.
TEST_F(ImagePickerTest, TheCopiesOfEndedProcessesAreRemovedAtStart)
{
    // The child exits at once with _exit, which skips the exit handlers it inherited, and waitpid
    // reaps it, so its process id names a process that has ended.
    pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    picker->setMediaTypes({kUTTypeMovie});
    // Picking a movie first gives this process its own copy, and that copy's folder is where the
    // leftovers are placed.
    ASSERT_EQ(picker->pickFile(movie), "");
    ASSERT_EQ(log->picks.size(), 1u);
    std::filesystem::path copies = std::filesystem::path(log->picks[0].mediaURL).parent_path();
    auto make = [&](const std::string& name) {
        std::ofstream(copies / name) << "movie";
        return copies / name;
    };
    // Names follow capture-<pid>-<n>. The test process's parent is still running, so its copy must
    // stay, and a file with a name of another form is left alone.
    auto endedCopy = make("capture-" + std::to_string(ended) + "-0.mov");
    auto endedExport = make("capture-" + std::to_string(ended) + "-0.mp4");
    auto runningCopy = make("capture-" + std::to_string(::getppid()) + "-7.mov");
    auto other = make("notes-1-2.txt");

    UIImagePickerController::removeLeftoverCopies();
    EXPECT_FALSE(std::filesystem::exists(endedCopy));
    EXPECT_FALSE(std::filesystem::exists(endedExport));
    EXPECT_TRUE(std::filesystem::exists(runningCopy));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(log->picks[0].mediaURL)) << "this process's own copy is in use";
}

TEST_F(ImagePickerTest, RefusedPicksTellThePersonAndTheDelegateHearsNothing)
{
    std::string text = folder.path() + "/notes.jpg";
    std::ofstream(text) << "not a picture";
    std::string brokenJpeg = folder.path() + "/cut.jpg";
    // Only the three opening bytes of a JPEG: the type looks right, but the picture can't be
    // decoded.
    std::ofstream(brokenJpeg, std::ios::binary) << "\xFF\xD8\xFF";
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> mediaTypes;
    } cases[] = {
        {"movie for the library", movie, {kUTTypeImage}},
        {"picture for movies only", photo, {kUTTypeMovie}},
        {"text", text, {kUTTypeImage, kUTTypeMovie}},
        {"damaged picture", brokenJpeg, {kUTTypeImage, kUTTypeMovie}},
        {"missing", folder.path() + "/gone.jpg", {kUTTypeImage}},
        {"folder", folder.path(), {kUTTypeImage}},
    };
    // Each case is refused with a non-empty message, and the check after the loop shows that none
    // of them reached the delegate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker->setMediaTypes(c.mediaTypes);
        EXPECT_NE(picker->pickFile(c.path), "");
    }
    EXPECT_TRUE(log->picks.empty());
}

TEST_F(ImagePickerTest, TheCameraFilmsAMovieThatStoppingHandsOver)
{
    // Filming needs the camera source, movies among the media types and a movie file. Each refusal
    // returns a message and starts no capture.
    EXPECT_NE(picker->filmMovie(movie), "") << "the photo library does not film";
    picker->setSourceType(UIImagePickerControllerSourceType::Camera);
    picker->setMediaTypes({kUTTypeImage});
    EXPECT_NE(picker->filmMovie(movie), "") << "no movies asked for";
    picker->setMediaTypes({kUTTypeImage, kUTTypeMovie});
    EXPECT_NE(picker->filmMovie(photo), "");
    EXPECT_FALSE(picker->isCapturingVideo());

    ASSERT_EQ(picker->filmMovie(movie), "");
    EXPECT_TRUE(picker->isCapturingVideo());
    EXPECT_NE(picker->filmMovie(movie), "") << "one capture at a time";
    EXPECT_TRUE(log->picks.empty()) << "nothing is handed over while filming";

    // Stopping hands the filmed movie over as a copy of the same size; a second stop has no
    // capture left to hand over.
    picker->stopVideoCapture();
    EXPECT_FALSE(picker->isCapturingVideo());
    ASSERT_EQ(log->picks.size(), 1u);
    EXPECT_EQ(log->picks[0].mediaType, kUTTypeMovie);
    EXPECT_EQ(std::filesystem::file_size(log->picks[0].mediaURL), std::filesystem::file_size(movie));
    picker->stopVideoCapture();
    EXPECT_EQ(log->picks.size(), 1u) << "a stop without a capture hands nothing over";
}

TEST_F(ImagePickerTest, CancelTellsTheDelegateOnly)
{
    // cancel() only counts on the delegate and records no pick.
    picker->cancel();
    EXPECT_EQ(log->cancels, 1);
    EXPECT_TRUE(log->picks.empty());
}

// Shows the picker on screen under a controller, so its buttons can be tapped through a simulated
// user.
class ShownImagePickerTest : public UiTest {
protected:
    std::shared_ptr<UIImagePickerController> picker = std::make_shared<UIImagePickerController>();
    std::shared_ptr<PickLog> log = std::make_shared<PickLog>();
};

// The reused picker shows the source set before each showing, and its 取消 reaches the delegate.
TEST_F(ShownImagePickerTest, ShowsItsSourceAndCancelsFromItsButton)
{
    auto chat = controller("Chat");
    show(chat);
    picker->setDelegate(log);
    SimulatedUser user;
    // Dismissing after each tap lets the same picker be presented again, so two taps make two
    // cancels.
    for (auto [source, shown] : {std::pair{UIImagePickerControllerSourceType::Camera, "相机"},
                                 std::pair{UIImagePickerControllerSourceType::PhotoLibrary, "照片"}}) {
        picker->setSourceType(source);
        chat->presentViewController(picker, false);
        EXPECT_TRUE(user.sees(shown)) << user.screenText();
        ASSERT_TRUE(user.tapText("取消"));
        picker->dismissViewControllerAnimated(false);
    }
    EXPECT_EQ(log->cancels, 2);
}

}  // namespace
