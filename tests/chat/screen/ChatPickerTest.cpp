/*
 * Exercises the chat bar's photo and camera buttons through UIImagePickerController, from the pick
 * to the message the scripted transport received. SetUp points the picker's temporary folder into
 * the test data folder and opens the chat, and TearDown resets it, so files left from converting
 * picked movies can be checked. A pick returns the empty string when accepted and a reason when
 * refused. Accepted picks close the picker and are sent asynchronously, so tests spin until sent()
 * grows and then read the uploaded bytes back from the transport to decode them.
 */
#include "chat/screen/ChatScreenFixture.h"

#include "chat/input/ChatBarMoreView.h"
#include "platform/im/ImAttachmentFiles.h"
#include "platform/media/MovieFile.h"
#include "platform/ui/ImageCodec.h"
#include "platform/media/UIImagePickerController.h"

#include "platform/media/MovieTestFiles.h"
#include "support/TestImages.h"

#include <filesystem>
#include <fstream>

namespace {

class ChatPickerTest : public ChatScreenTest {
protected:
    void SetUp() override
    {
        ChatScreenTest::SetUp();
        // Files the picker writes land under this folder, in the picker subfolder whose emptiness
        // is checked after movies are sent.
        UIImagePickerController::setTemporaryDirectory(dataFolder.path());
        open();
    }
    void TearDown() override
    {
        UIImagePickerController::setTemporaryDirectory({});
        ChatScreenTest::TearDown();
    }
    // The more panel is taken to be a ChatBarMoreView; static_cast does not check that.
    ChatBarMoreView& moreView() { return static_cast<ChatBarMoreView&>(*chat->chatToolBar()->moreView()); }
    std::shared_ptr<UIImagePickerController> shownPicker() const
    {
        return std::dynamic_pointer_cast<UIImagePickerController>(navigation->presentedViewController());
    }
    // What the traveller's device sent, newest last.
    static std::vector<std::shared_ptr<const ImMessage>> sent()
    {
        // Flushing first lets messages queued by the asynchronous send appear in the list.
        ScriptedImTransport::shared()->flush();
        return ScriptedImTransport::shared()->sentMessages();
    }
    std::string photo = std::string(CORVEL_SOURCE_DIR) + "/resources/welcome_bg1.jpg";
    std::string movie = std::string(CORVEL_SOURCE_DIR) + "/tests/platform/media/movies/camera.mov";
};

TEST_F(ChatPickerTest, APhotoFromTheLibraryIsSentAsAJpeg)
{
    moreView().photoButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceType::PhotoLibrary);
    // The library button asks for images only, without editing, and the chat counts as invisible
    // while the picker is up.
    EXPECT_EQ(picker->mediaTypes(), std::vector<std::string>{kUTTypeImage});
    EXPECT_FALSE(picker->allowsEditing());
    EXPECT_TRUE(chat->isInvisible());
    // A movie picked from an images-only picker is refused with a reason, and the picker stays for
    // another pick.
    EXPECT_NE(picker->pickFile(movie), "") << "the library offers pictures only";

    ASSERT_EQ(picker->pickFile(photo), "");
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_FALSE(chat->isInvisible());
    ASSERT_TRUE(spinUntil([&] { return !sent().empty(); }));
    auto body = sent().back()->firstBody();
    ASSERT_EQ(body->bodyType(), ImMessageBodyType::Image);
    // Uploaded bytes are looked up by the body's remote address and must decode as a picture.
    std::optional<Data> bytes = ScriptedImTransport::shared()->file(body->remoteUrl());
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(ImageCodec::decode(*bytes));
}

TEST_F(ChatPickerTest, AMovieFromTheCameraIsSentAsMp4AndThePickedFileIsGone)
{
    moreView().takePicButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceType::Camera);
    // The camera button offers both pictures and movies.
    EXPECT_EQ(picker->mediaTypes(), (std::vector<std::string>{kUTTypeImage, kUTTypeMovie}));

    ASSERT_EQ(picker->pickFile(movie), "");
    EXPECT_FALSE(chat->isInvisible());
    ASSERT_TRUE(spinUntil([&] { return !sent().empty(); }));
    auto body = sent().back()->firstBody();
    ASSERT_EQ(body->bodyType(), ImMessageBodyType::Video);
    // A camera movie goes out under a fixed display name, not the picked file's name.
    EXPECT_EQ(body->displayName(), "video.mp4");
    std::optional<Data> bytes = ScriptedImTransport::shared()->file(body->remoteUrl());
    ASSERT_TRUE(bytes);
    // The upload is written to a file so MovieFile::probe can read its container name.
    std::string copy = dataFolder.path() + "/sent.mp4";
    ASSERT_TRUE(ImAttachmentFiles::write(copy, *bytes));
    std::optional<MovieInfo> info = MovieFile::probe(copy);
    ASSERT_TRUE(info);
    EXPECT_NE(info->containerName.find("mp4"), std::string::npos);
    // What a receiver shows before it plays: the length, the size and the first picture, on the server.
    EXPECT_GE(body->durationSeconds(), 2);
    EXPECT_LE(body->durationSeconds(), 3);
    // Size and thumbnail size both match the sample movie's 160 by 120 frames.
    EXPECT_EQ(body->mediaSize(), (CGSize{160, 120}));
    EXPECT_EQ(body->thumbSize(), (CGSize{160, 120}));
    std::optional<Data> thumbnail = ScriptedImTransport::shared()->file(body->thumbnailRemoteUrl());
    ASSERT_TRUE(thumbnail) << "the first picture went up";
    std::optional<Bitmap> firstPicture = ImageCodec::decode(*thumbnail);
    ASSERT_TRUE(firstPicture);
    EXPECT_EQ(firstPicture->width, 160);
    EXPECT_EQ(firstPicture->height, 120);
    // The picked movie and its MP4 are gone once the message holds its own copy: nothing is left in
    // the picker's folder, however many movies are sent; the original file is untouched.
    EXPECT_EQ(body->localFile().find(dataFolder.path() + "/corvel-picker"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder.path() + "/corvel-picker"));
    // A second camera movie checks that the picker folder is emptied on every send, not only after
    // the first.
    moreView().takePicButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(shownPicker()->pickFile(movie), "");
    ASSERT_TRUE(spinUntil([&] { return sent().size() == 2; }));
    EXPECT_TRUE(std::filesystem::is_empty(dataFolder.path() + "/corvel-picker"));
    EXPECT_TRUE(std::filesystem::exists(movie));
}

// An ordinary phone's photo of 48 megapixels is taken (decoded smaller, within the memory cap) and
// sent; a picture larger than any the picker takes is refused as too large, and the picker stays.
TEST_F(ChatPickerTest, A48MegapixelPhotoIsSentAndALargerOneIsTooLarge)
{
    std::string large = dataFolder.path() + "/IMG_0048.jpg";
    // 8064 x 6048 is about 48.8 megapixels; the sent size 7056 x 5292 is 7/8 of each side, so the
    // 4:3 ratio is kept.
    Data photo = greyJpeg(8064, 6048);
    ASSERT_TRUE(ImAttachmentFiles::write(large, photo));
    std::string huge = dataFolder.path() + "/huge.jpg";
    Data claim = jpegClaiming(20000, 10001);  // just over 200 megapixels
    ASSERT_TRUE(ImAttachmentFiles::write(huge, claim));

    moreView().photoButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    std::string refused = picker->pickFile(huge);
    // The refusal's reason names the size, and the picker remains presented for another choice.
    EXPECT_NE(refused.find("too large"), std::string::npos) << refused;
    EXPECT_EQ(shownPicker(), picker) << "the picker stays";

    ASSERT_EQ(picker->pickFile(large), "");
    ASSERT_TRUE(spinUntil([&] { return !sent().empty(); }));
    auto body = sent().back()->firstBody();
    ASSERT_EQ(body->bodyType(), ImMessageBodyType::Image);
    EXPECT_EQ(body->mediaSize(), CGSizeMake(7056, 5292));
    std::optional<Data> bytes = ScriptedImTransport::shared()->file(body->remoteUrl());
    ASSERT_TRUE(bytes);
    std::optional<Bitmap> pixels = ImageCodec::decode(*bytes);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 7056);
    settle();
    // rows() counts the time row in front of the picture row.
    EXPECT_EQ(rows().size(), 2u) << "a time row and the picture";
}

// A file that does not decode is no picture: the picker refuses it, says why, and stays for another
// choice; nothing is sent.
TEST_F(ChatPickerTest, APictureThatDoesNotDecodeIsRefusedBeforeAnythingIsSent)
{
    // The library picker and the camera picker must each refuse every undecodable file.
    for (const auto& button : {moreView().photoButton(), moreView().takePicButton()}) {
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        auto picker = shownPicker();
        ASSERT_TRUE(picker);
        for (const auto& [name, bytes] : undecodablePictures()) {
            SCOPED_TRACE(name);
            std::string path = dataFolder.path() + "/" + name;
            // Binary and truncating, so each file holds exactly its case's bytes.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            EXPECT_NE(picker->pickFile(path), "");
            EXPECT_EQ(shownPicker(), picker) << "the picker stays";
        }
        // Cancelling before the next button means only one picker is up at a time.
        picker->cancel();
    }
    settle();
    EXPECT_TRUE(sent().empty());
    // Neither a message nor a row appeared for any refused file.
    EXPECT_EQ(chat->dataSource().size(), 0u);
}

// Sound alone is no movie; a camera movie whose sound MP4 cannot carry keeps it, as AAC.
TEST_F(ChatPickerTest, TheCameraRefusesSoundAloneAndSendsPcmSoundAsAacOfTheSameLength)
{
    moreView().takePicButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    // A file with sound only is refused both when picked and when filmed.
    EXPECT_NE(picker->pickFile(soundOnlyPath()), "");
    EXPECT_EQ(shownPicker(), picker) << "the picker stays";
    EXPECT_NE(picker->filmMovie(soundOnlyPath()), "");

    ASSERT_EQ(picker->pickFile(pcmSoundMoviePath()), "");
    ASSERT_TRUE(spinUntil([&] { return !sent().empty(); }));
    EXPECT_EQ(sent().size(), 1u);
    auto body = sent().back()->firstBody();
    ASSERT_EQ(body->bodyType(), ImMessageBodyType::Video);
    std::optional<Data> bytes = ScriptedImTransport::shared()->file(body->remoteUrl());
    ASSERT_TRUE(bytes);
    std::string copy = dataFolder.path() + "/sent.mp4";
    ASSERT_TRUE(ImAttachmentFiles::write(copy, *bytes));
    DecodedSound sound = decodedSound(copy);
    EXPECT_EQ(sound.codec, "aac");
    // The AAC sound may differ from the source's decoded sound by at most 0.07 seconds.
    EXPECT_NEAR(sound.seconds, decodedSound(pcmSoundMoviePath()).seconds, 0.07);
}

TEST_F(ChatPickerTest, CancellingSendsNothing)
{
    moreView().photoButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(shownPicker());
    shownPicker()->cancel();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_FALSE(chat->isInvisible());
    // Settling runs any pending work, so a send started by the cancelled pick would show up.
    settle();
    EXPECT_TRUE(sent().empty());
}

TEST_F(ChatPickerTest, HidingThePickerUncoversTheScreenAndReleasingTheScreenTakesThePickerAway)
{
    chat->hideImagePicker();  // no picker up yet: the screen only counts as visible
    EXPECT_FALSE(chat->isInvisible());

    moreView().photoButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(shownPicker());
    chat->hideImagePicker();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    // hideImagePicker dismisses with animation.
    EXPECT_TRUE(navigation->lastPresentationAnimated());
    EXPECT_FALSE(chat->isInvisible());
    settle();
    EXPECT_TRUE(sent().empty());

    // The screen goes while its picker is up (the navigation was taken back under it): the picker
    // goes with it, at once, rather than stay over the screen below.
    moreView().takePicButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    auto picker = shownPicker();
    ASSERT_TRUE(picker);
    // A weak pointer tells when the chat has really been released.
    std::weak_ptr<ChatViewController> gone = chat;
    settle();
    // Popping the chat and dropping the test's own reference releases it while its picker is still
    // presented.
    navigation->popViewControllerAnimated(false);
    chat.reset();
    ASSERT_TRUE(spinUntil([&] { return gone.expired(); }));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(picker->presentingViewController(), nullptr);
    // The picker leaves without animation, unlike the hideImagePicker dismissal above.
    EXPECT_FALSE(navigation->lastPresentationAnimated());
}

TEST_F(ChatPickerTest, DraggingTheListClosesAnOpenPanel)
{
    MessageToolBar& bar = *chat->chatToolBar();
    // The more panel and the face panel must both close when the list is dragged.
    for (const auto& button : {bar.moreButton(), bar.faceButton()}) {
        SCOPED_TRACE(button->tag());
        ASSERT_TRUE(user.tap(button.get()));
        ASSERT_TRUE(bar.activityButtomView());
        // A 20-point scroll of the table is enough to close the open panel.
        user.scroll(chat->tableView().get(), {0, 20});
        EXPECT_FALSE(bar.activityButtomView());
        EXPECT_FALSE(button->isSelected());
        // The bar is back at its default height, and the table regains the height the panel took.
        EXPECT_EQ(bar.frame().size.height, MessageToolBar::defaultHeight());
        EXPECT_EQ(chat->tableView()->frame().size.height + bar.frame().size.height, chat->view()->bounds().size.height)
            << "the list takes the room back";
    }
}

}  // namespace
