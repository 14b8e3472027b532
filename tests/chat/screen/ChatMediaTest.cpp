/*
 * Drives the chat screen's media taps through ChatMediaHandler against a scripted messaging
 * transport. Pictures, movies and places arrive from the concierge; the test waits until their
 * thumbnails are in, taps a bubble, and checks what the navigation presents, which hint text is on
 * screen and which downloads ran. Each receive runs a send on the shared scripted transport,
 * settles the run loop and returns the newest non-time row's model. Download state is forced by
 * rewriting the attachment through updateAttachment, so a test can fake failed thumbnails, missing
 * local files or unreachable addresses before it taps.
 */
#include "chat/screen/ChatScreenFixture.h"

#include "chat/media/ChatMediaHandler.h"
#include "chat/media/LocationViewController.h"
#include "chat/media/MessageReadManager.h"
#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImImageBody.h"
#include "platform/media/MPMoviePlayerViewController.h"
#include "service/ConciergeMedia.h"
#include "support/TestImages.h"

#include <filesystem>
#include <fstream>

namespace {

class ChatMediaTest : public ChatScreenTest {
protected:
    // The model of the newest row.
    std::shared_ptr<MessageModel> newestRow() const
    {
        const auto& rows = chat->dataSource();
        // An empty list or a trailing time row gives null, so a caller's ASSERT_TRUE(model)
        // catches a message that never became a row.
        return rows.empty() || rows.back().isTimeRow() ? nullptr : rows.back().model;
    }
    std::shared_ptr<MessageModel> receive(const std::function<std::string(ScriptedImTransport&)>& send)
    {
        // The send returns an error text; the empty string means the scripted server took the
        // message.
        EXPECT_EQ(send(*ScriptedImTransport::shared()), "");
        settle();
        return newestRow();
    }
    std::shared_ptr<MessageModel> receiveImage()
    {
        return receive([](ScriptedImTransport& server) {
            return ConciergeMedia::sendImage(server, concierge, std::string(CORVEL_SOURCE_DIR) + "/resources/placeholder.jpg");
        });
    }
    void waitFor(const std::function<bool()>& condition)
    {
        // Flushing inside the predicate delivers queued transport callbacks on every spin; without
        // it a download's answer could stay queued and the wait would time out.
        ASSERT_TRUE(spinUntil([&] {
            ScriptedImTransport::shared()->flush();
            return condition();
        }));
    }
    std::string movie = std::string(CORVEL_SOURCE_DIR) + "/tests/platform/media/movies/camera.mov";
};

TEST_F(ChatMediaTest, ADownloadedPictureOpensInTheBrowserAndTheListKeepsItsPlace)
{
    open();
    auto model = receiveImage();
    ASSERT_TRUE(model && model->messageBody());
    // The thumbnail must be in before the tap, or the handler takes the thumbnail-only path tested
    // next instead of fetching the full picture.
    waitFor([&] { return model->messageBody()->thumbnailStatus() == ImDownloadStatus::Succeeded; });

    // The full picture is not here yet: the spinner, then the browser.
    ChatMediaHandler::chatImageCellBubblePressed(*chat, model);
    // The full file is not local yet, so the tap first shows the picture-downloading hint.
    EXPECT_NE(user.screenText().find("正在下载图片..."), std::string::npos);
    waitFor([&] { return navigation->presentedViewController() != nullptr; });
    // The browser shown is the read manager's shared photo navigation controller, titled as
    // picture 1 of 1, and opening it must not scroll the list to the bottom.
    EXPECT_EQ(navigation->presentedViewController(), MessageReadManager::defaultManager().photoNavigationController());
    EXPECT_EQ(MessageReadManager::defaultManager().photoBrowser()->title(), "1 / 1");
    EXPECT_FALSE(chat->isScrollToBottom());
    navigation->dismissViewControllerAnimated(false);

    // Now it is: the browser at once, without a spinner.
    ChatMediaHandler::chatImageCellBubblePressed(*chat, model);
    // The full file is now local, so the browser is presented synchronously, with no wait.
    EXPECT_NE(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(user.screenText().find("正在下载图片..."), std::string::npos);
    navigation->dismissViewControllerAnimated(false);
}

TEST_F(ChatMediaTest, AMissingThumbnailIsOnlyFetchedAndTheRowRedrawn)
{
    open();
    auto model = receiveImage();
    ASSERT_TRUE(model && model->messageBody());
    waitFor([&] { return model->messageBody()->thumbnailStatus() == ImDownloadStatus::Succeeded; });
    // A failed thumbnail makes the next tap a thumbnail retry: only the thumbnail is fetched, no
    // browser opens and the full download is never started.
    model->messageBody()->updateAttachment([](ImAttachment& a) { a.thumbnailStatus = ImDownloadStatus::Failed; });
    ChatMediaHandler::chatImageCellBubblePressed(*chat, model);
    waitFor([&] { return model->messageBody()->thumbnailStatus() == ImDownloadStatus::Succeeded; });
    settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_NE(model->messageBody()->downloadStatus(), ImDownloadStatus::Succeeded);
}

TEST_F(ChatMediaTest, AMovieIsFetchedThenPlaysWithItsLength)
{
    open();
    auto model = receive([&](ScriptedImTransport& server) { return ConciergeMedia::sendVideo(server, concierge, movie); });
    ASSERT_TRUE(model && model->messageBody());
    ChatMediaHandler::chatVideoCellPressed(*chat, model);
    waitFor([&] { return navigation->presentedViewController() != nullptr; });
    // The presented controller must be the movie player; its length comes from the downloaded
    // sample, about two seconds.
    auto player = std::dynamic_pointer_cast<MPMoviePlayerViewController>(navigation->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->moviePlayer().duration(), 2.0, 0.1);
    // The title joins the name the movie was sent under with its length as m:ss, here 0:02.
    EXPECT_TRUE(user.sees("camera.mov 0:02")) << "named as it was sent, not as it was saved:\n" << user.screenText();
    EXPECT_FALSE(chat->isScrollToBottom());
    ASSERT_TRUE(user.tapText("完成"));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    // A movie from the messaging server carries no name of its own, only the address its upload got:
    // the name there is the one it was sent with.
    model->messageBody()->updateAttachment([](ImAttachment& a) { a.displayName.clear(); });
    // With the display name cleared the handler falls back to the remote address's last path part,
    // so the address must end in the sent name for the next check to mean anything.
    ASSERT_NE(model->messageBody()->remoteUrl().find("/camera.mov"), std::string::npos);
    // The movie is already downloaded, so the player comes up without a wait.
    ChatMediaHandler::chatVideoCellPressed(*chat, model);
    EXPECT_TRUE(user.sees("camera.mov 0:02")) << user.screenText();
    ASSERT_TRUE(user.tapText("完成"));
}

// A tap on a movie's picture (beside its play button) only ever fetches a missing thumbnail; a movie
// counted as downloaded whose file is not known is fetched again before it plays.
TEST_F(ChatMediaTest, AMoviesPictureTapOnlyFetchesItsThumbnailAndAMovieWithoutItsFileIsFetchedAgain)
{
    open();
    auto model = receive([&](ScriptedImTransport& server) { return ConciergeMedia::sendVideo(server, concierge, movie); });
    ASSERT_TRUE(model && model->messageBody());
    std::shared_ptr<ImMessageBody> body = model->messageBody();
    waitFor([&] { return body->thumbnailStatus() == ImDownloadStatus::Succeeded; });

    // With the thumbnail present, the image-bubble tap on a movie presents nothing and starts no
    // movie download.
    ChatMediaHandler::chatImageCellBubblePressed(*chat, model);
    settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_NE(body->downloadStatus(), ImDownloadStatus::Succeeded) << "the movie itself is not fetched";

    body->updateAttachment([](ImAttachment& a) { a.thumbnailStatus = ImDownloadStatus::Failed; });
    ChatMediaHandler::chatImageCellBubblePressed(*chat, model);
    waitFor([&] { return body->thumbnailStatus() == ImDownloadStatus::Succeeded; });
    settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_NE(body->downloadStatus(), ImDownloadStatus::Succeeded);

    // Downloaded state with no local file: the handler must count the movie as missing and fetch
    // it again, showing the video-downloading hint, rather than play an empty path.
    body->updateAttachment([](ImAttachment& a) {
        a.downloadStatus = ImDownloadStatus::Succeeded;
        a.localFile.clear();
    });
    ChatMediaHandler::chatVideoCellPressed(*chat, model);
    EXPECT_NE(user.screenText().find("正在下载视频..."), std::string::npos);
    waitFor([&] { return navigation->presentedViewController() != nullptr; });
    EXPECT_FALSE(body->localFile().empty());
    navigation->dismissViewControllerAnimated(false);
}

TEST_F(ChatMediaTest, AFailedPictureOrMovieDownloadSaysSo)
{
    open();
    // Each case pairs how the message arrives, the handler tap that opens it and the failure hint
    // it must show.
    struct Case {
        std::function<std::shared_ptr<MessageModel>()> receive;
        void (*tap)(ChatViewController&, const std::shared_ptr<MessageModel>&);
        const char* said;
    } cases[] = {
        {[&] { return receiveImage(); }, ChatMediaHandler::chatImageCellBubblePressed, "图片下载失败"},
        {[&] { return receive([&](ScriptedImTransport& server) { return ConciergeMedia::sendVideo(server, concierge, movie); }); },
         ChatMediaHandler::chatVideoCellPressed, "视频下载失败"},
    };
    for (const Case& c : cases) {
        auto model = c.receive();
        ASSERT_TRUE(model && model->messageBody());
        waitFor([&] { return model->messageBody()->thumbnailStatus() == ImDownloadStatus::Succeeded; });
        // An address the scripted transport does not serve makes the full download fail; the
        // thumbnail is already in, so the tap goes for the full file.
        model->messageBody()->updateAttachment([](ImAttachment& a) { a.remoteUrl = "im://nowhere"; });
        c.tap(*chat, model);
        waitFor([&] { return user.screenText().find(c.said) != std::string::npos; });
        // A failed download presents no browser or player.
        EXPECT_EQ(navigation->presentedViewController(), nullptr) << c.said;
    }
}

// A picture this device cannot write says why, where its failure shows.
TEST_F(ChatMediaTest, APictureThatCannotBeWrittenSaysWhy)
{
    open();
    auto model = receiveImage();
    ASSERT_TRUE(model && model->messageBody());
    waitFor([&] { return model->messageBody()->thumbnailStatus() == ImDownloadStatus::Succeeded; });
    // A file where the account's attachments folder should be: nothing can be written into it.
    std::string files = dataFolder.path() + "/im/" + ImAttachmentFiles::safeName(traveller) + "/files";
    // The real folder is moved aside and put back at the end, so later tests still find it.
    std::filesystem::rename(files, files + ".away");
    std::ofstream(files) << "file";
    ChatMediaHandler::chatImageCellBubblePressed(*chat, model);
    // The hint carries the system's error text in parentheses after the failure message.
    waitFor([&] { return user.sees("图片下载失败（Not a directory）"); });
    std::filesystem::remove(files);
    std::filesystem::rename(files + ".away", files);
}

// A file that arrives but does not decode is no picture: the tap says the picture could not be had,
// as for one that never came, and a later tap fetches it again rather than show nothing.
TEST_F(ChatMediaTest, APictureFileThatDoesNotDecodeIsTakenForAMissingOne)
{
    open();
    // Each undecodable case is served under its own address, so no case reuses a file another one
    // fetched.
    for (const auto& [what, bytes] : undecodablePictures()) {
        SCOPED_TRACE(what);
        auto model = receiveImage();
        ASSERT_TRUE(model && model->messageBody());
        waitFor([&] { return model->messageBody()->thumbnailStatus() == ImDownloadStatus::Succeeded; });
        std::string url = "im://peer/files/" + std::string(what);
        ScriptedImTransport::shared()->putFile(url, Data{{bytes.begin(), bytes.end()}});
        model->messageBody()->updateAttachment([&](ImAttachment& a) { a.remoteUrl = url; });
        // Two taps per file: a failed decode must not leave the picture counted as downloaded, so
        // the second tap fetches again and shows the downloading hint again.
        for (int tap = 0; tap < 2; ++tap) {
            ChatMediaHandler::chatImageCellBubblePressed(*chat, model);
            EXPECT_TRUE(user.sees("正在下载图片...")) << "tap " << tap << " fetches the file";
            waitFor([&] { return user.sees("图片下载失败"); });
            EXPECT_EQ(navigation->presentedViewController(), nullptr);
            // Letting the failure hint expire makes the next round's wait see a new hint, not the
            // old one.
            Clock::advance(2.5);  // the hint goes
            waitFor([&] { return !user.sees("图片下载失败"); });
        }
    }
}

// A picture whose thumbnail could not come down waits for the person: opening the chat again
// fetches nothing (an endless address once cost every opening its cap), a tap fetches it.
TEST_F(ChatMediaTest, AFailedThumbnailIsFetchedAgainOnATapNotAtEveryOpening)
{
    // Counts the download calls the scripted transport has logged so far; checks compare totals
    // before and after the openings.
    auto downloads = [] {
        auto names = ScriptedImTransport::shared()->callNames();
        return std::count(names.begin(), names.end(), "download");
    };
    open();
    ImAttachment picture;
    // Nothing is put at this address yet, so the automatic thumbnail fetch on arrival fails.
    picture.remoteUrl = "scripted://files/later.jpg";
    auto message = std::make_shared<ImMessage>(std::string(traveller), std::vector<std::shared_ptr<ImMessageBody>>{
                                                                            std::make_shared<ImImageBody>(picture)});
    message->setSender(concierge);
    message->setConversationId(concierge);
    auto model = receive([&](ScriptedImTransport& server) {
        server.receiveMessage(message);
        return std::string();
    });
    ASSERT_TRUE(model && model->messageBody());
    waitFor([&] { return model->messageBody()->thumbnailStatus() == ImDownloadStatus::Failed; });
    EXPECT_EQ(downloads(), 1);

    // Each round pops the chat, drops it and opens a fresh one, which reloads the rows from
    // storage; none may start another download for the failed thumbnail.
    for (int opening = 0; opening < 2; ++opening) {
        navigation->popViewControllerAnimated(false);
        settle();
        chat.reset();
        open();
    }
    EXPECT_EQ(downloads(), 1) << "no opening fetches it again";

    auto shown = newestRow();
    ASSERT_TRUE(shown && shown->messageBody());
    // The server now holds a decodable file at that address, so the tap's fetch succeeds with
    // exactly one more download.
    ScriptedImTransport::shared()->putFile(picture.remoteUrl, ImAttachmentFiles::read(ConciergeMedia::picturePath()).value());
    ChatMediaHandler::chatImageCellBubblePressed(*chat, shown);
    waitFor([&] { return shown->messageBody()->thumbnailStatus() == ImDownloadStatus::Succeeded; });
    EXPECT_EQ(downloads(), 2);
}

TEST_F(ChatMediaTest, APlaceOpensTheMapOnItsCoordinate)
{
    open();
    auto model = receive([](ScriptedImTransport& server) {
        return ConciergeMedia::sendLocation(server, concierge, 39.9087, 116.3975, "天安门广场");
    });
    ASSERT_TRUE(model);
    ChatMediaHandler::chatLocationCellBubblePressed(*chat, model);
    // The map screen is pushed, not presented, so it is the last controller on the navigation
    // stack.
    auto location = std::dynamic_pointer_cast<LocationViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(location);
    EXPECT_EQ(location->currentLocationCoordinate(), (CLLocationCoordinate2D{39.9087, 116.3975}));
    // Opening the place must not scroll the chat list to the bottom.
    EXPECT_FALSE(chat->isScrollToBottom());
    EXPECT_EQ(user.screenText().find("天安门广场"), std::string::npos);
}

}  // namespace
