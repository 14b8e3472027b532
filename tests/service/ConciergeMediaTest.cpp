/*
 * Tests ConciergeMedia's senders, which push picture, movie and location messages from the
 * concierge account into a ScriptedImTransport. Each sender returns an empty string on success and
 * an error text otherwise. The fixture logs an ImClient in over that transport with a listener
 * attached. Each test sends, flushes the transport, spins the main loop until the listener has a
 * new message, then inspects its body, thumbnail and file. Refused inputs must leave nothing to
 * deliver.
 */
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImChatListener.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImLocationBody.h"
#include "platform/ui/ImageCodec.h"
#include "service/ConciergeMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

// Account name used both as the expected message sender and as the single contact.
const std::string kConcierge = "corvel_customerservice";

// Collects every received message in arrival order.
struct Received : ImChatListener {
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override { messages.push_back(message); }
    std::vector<std::shared_ptr<ImMessage>> messages;
};

class ConciergeMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The listener is attached before login so no delivered message is missed.
        client->chatService().addListener(received);
        client->chatService().setContacts({kConcierge});  // as the app's launch names it
        bool loggedIn = false;
        // The callback marks success only when no error is passed; spinUntil runs the main loop
        // until then, and setup fails if login never completes.
        client->chatService().loginAsync("anna", "pw", [&](const Value&, const ImError* error) { loggedIn = !error; });
        ASSERT_TRUE(spinUntil([&] { return loggedIn; }));
    }
    void TearDown() override
    {
        // The client is destroyed first and the loop drained afterwards, so work queued during its
        // destruction runs while the transport and listener still exist.
        client.reset();
        RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<ImMessage> nextMessage()
    {
        // Taking the count before flushing keeps an older message from satisfying the wait.
        size_t before = received->messages.size();
        server->flush();
        EXPECT_TRUE(spinUntil([&] { return received->messages.size() > before; }));
        // Returns the newest message, or null if none has arrived at all.
        return received->messages.empty() ? nullptr : received->messages.back();
    }
    // Waits until the client has fetched the thumbnail by itself, as it does for pictures and movies.
    void waitForThumbnail(const ImMessageBody& body)
    {
        EXPECT_TRUE(spinUntil([&] { return body.thumbnailStatus() == ImDownloadStatus::Succeeded; }));
    }
    // An unreadable file yields empty Data, so byte comparisons fail rather than throw.
    static Data bytesOf(const std::string& path) { return ImAttachmentFiles::read(path).value_or(Data()); }

    TempDataFolder folder;
    // Declared before the client, which is built on this same transport so the test can drive
    // delivery and read uploaded files.
    std::shared_ptr<ScriptedImTransport> server = std::make_shared<ScriptedImTransport>();
    std::unique_ptr<ImClient> client = std::make_unique<ImClient>(server);
    std::shared_ptr<Received> received = std::make_shared<Received>();
    std::string photo = std::string(CORVEL_SOURCE_DIR) + "/resources/welcome_bg1.jpg";
    std::string movie = std::string(CORVEL_SOURCE_DIR) + "/tests/platform/media/movies/camera.mov";
};

TEST_F(ConciergeMediaTest, APictureArrivesWithASmallThumbnailAndDownloadsWhole)
{
    ASSERT_EQ(ConciergeMedia::sendImage(*server, kConcierge, photo), "");
    auto message = nextMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->sender(), kConcierge);
    auto body = message->firstBody();
    ASSERT_EQ(body->bodyType(), ImMessageBodyType::Image);
    std::optional<Bitmap> original = ImageCodec::decode(bytesOf(photo));
    ASSERT_TRUE(original);
    // The reported media width must equal the decoded original's width, while the thumbnail's
    // longer side is capped at 200 pixels.
    EXPECT_EQ(body->mediaSize().width, original->width);
    waitForThumbnail(*body);
    std::optional<Bitmap> thumbnail = ImageCodec::decode(bytesOf(body->thumbnailFile()));
    ASSERT_TRUE(thumbnail);
    EXPECT_LE(std::max(thumbnail->width, thumbnail->height), 200);

    bool downloaded = false;
    // The whole download must reproduce the original file byte for byte.
    client->chatService().downloadAttachmentAsync(message, [&](auto, const ImError* error) { downloaded = !error; });
    ASSERT_TRUE(spinUntil([&] { return downloaded; }));
    EXPECT_EQ(bytesOf(body->localFile()), bytesOf(photo));
}

TEST_F(ConciergeMediaTest, AMovieArrivesWithItsLengthAndItsFirstFrameAsThumbnail)
{
    ASSERT_EQ(ConciergeMedia::sendVideo(*server, kConcierge, movie), "");
    auto message = nextMessage();
    ASSERT_TRUE(message);
    auto body = message->firstBody();
    ASSERT_EQ(body->bodyType(), ImMessageBodyType::Video);
    EXPECT_EQ(body->durationSeconds(), 2);
    EXPECT_EQ(body->mediaSize().width, 160);
    waitForThumbnail(*body);
    std::optional<Bitmap> thumbnail = ImageCodec::decode(bytesOf(body->thumbnailFile()));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width, 160);
    EXPECT_EQ(thumbnail->height, 120);
    // The transport keeps the uploaded movie under the body's remote URL, and those bytes must
    // match the source file exactly.
    EXPECT_EQ(server->file(body->remoteUrl()), bytesOf(movie));
}

TEST_F(ConciergeMediaTest, APlaceArrivesWithItsAddress)
{
    ASSERT_EQ(ConciergeMedia::sendLocation(*server, kConcierge, 39.9087, 116.3975, "天安门广场"), "");
    auto message = nextMessage();
    ASSERT_TRUE(message);
    auto body = std::dynamic_pointer_cast<ImLocationBody>(message->firstBody());
    ASSERT_TRUE(body);
    // Exact equality: the coordinates must pass through unchanged.
    EXPECT_EQ(body->latitude(), 39.9087);
    EXPECT_EQ(body->longitude(), 116.3975);
    EXPECT_EQ(body->address(), "天安门广场");
}

TEST_F(ConciergeMediaTest, WhatIsNotAPictureMovieOrPlaceIsRefusedAndNothingIsSent)
{
    std::string text = folder.path() + "/notes.jpg";
    std::ofstream(text) << "no picture";
    // Content decides, not the .jpg name. A text file, a movie, a missing file, a picture sent as
    // a movie, a latitude beyond 90 and a NaN longitude must each return an error.
    EXPECT_NE(ConciergeMedia::sendImage(*server, kConcierge, text), "");
    EXPECT_NE(ConciergeMedia::sendImage(*server, kConcierge, movie), "");
    EXPECT_NE(ConciergeMedia::sendImage(*server, kConcierge, folder.path() + "/gone.jpg"), "");
    EXPECT_NE(ConciergeMedia::sendVideo(*server, kConcierge, photo), "");
    EXPECT_NE(ConciergeMedia::sendVideo(*server, kConcierge, text), "");
    EXPECT_NE(ConciergeMedia::sendLocation(*server, kConcierge, 91, 0, "北极以北"), "");
    EXPECT_NE(ConciergeMedia::sendLocation(*server, kConcierge, 0, NAN, ""), "");
    // Flushing and draining the loop gives any wrongly queued message the chance to arrive before
    // the check.
    server->flush();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(received->messages.empty());
}

TEST_F(ConciergeMediaTest, ADamagedPictureStillGoesOutWithoutAThumbnail)
{
    Data bytes = bytesOf(photo);
    // Keeping only the first half gives a picture file that cannot be fully decoded.
    bytes.bytes.resize(bytes.bytes.size() / 2);
    std::string cut = folder.path() + "/cut.jpg";
    ASSERT_TRUE(ImAttachmentFiles::write(cut, bytes));
    ASSERT_EQ(ConciergeMedia::sendImage(*server, kConcierge, cut), "");
    auto message = nextMessage();
    ASSERT_TRUE(message);
    // The message still goes out, but with no thumbnail URL.
    EXPECT_EQ(message->firstBody()->thumbnailRemoteUrl(), "");
}

}  // namespace
