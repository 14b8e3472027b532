/*
 * Tests XmppConcierge against a Prosody of its own. The fixture creates a traveller account and
 * the concierge account, starts the server, and logs in both the concierge and a plain XMPP
 * client. One test checks the automatic reply, its agent block in the "weichat" extension, and
 * both receipts for the traveller's message. The other sends pictures both ways through the
 * server's file share and checks that the read receipt goes out only when readEverything is called
 * for that sender, and only once.
 */
#include "service/im/XmppConcierge.h"

#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImTextBody.h"
#include "platform/ui/ImageCodec.h"
#include "service/im/ProsodyServer.h"

#include "support/Pictures.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <gtest/gtest.h>

namespace {

// The concierge and a traveller, both logged in to a Prosody of their own.
class XmppConciergeThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both accounts are created before start(), so each can log in once the server is up.
        ASSERT_EQ(server.createAccount("traveller", "secret"), std::nullopt);
        ASSERT_EQ(server.createAccount(ProsodyServer::kConciergeAccount, "concierge"), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt);
        concierge = std::make_unique<XmppConcierge>(server);
        ASSERT_EQ(concierge->login(ProsodyServer::kConciergeAccount, "concierge"), std::nullopt);
        traveller = std::make_unique<XmppParty>(server.host());
        ASSERT_EQ(traveller->login("traveller", "secret"), std::nullopt);
    }

    // Declared first, so it exists before the server uses its path and is destroyed after it; the
    // clients, declared last, are destroyed before the server.
    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
    std::unique_ptr<XmppConcierge> concierge;
    std::unique_ptr<XmppParty> traveller;
};

}  // namespace

TEST_F(XmppConciergeThreadTest, AnswersWithTheAgentsBlockAndMarksTheTravellersMessagesRead)
{
    // The nickname and avatar given here are what the reply's extension must carry.
    concierge->setAutomaticReply("您好", {"小柯", "/agents/first.png"});

    auto question = std::make_shared<ImMessage>(ProsodyServer::kConciergeAccount,
                                                std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>("在吗？")});
    question->setId("q-1");
    traveller->transport->send(question);

    ASSERT_TRUE(waitForServer([&] { return !traveller->delegate.received().empty() && traveller->delegate.receipts().size() == 2; }));
    auto reply = traveller->delegate.received()[0];
    EXPECT_EQ(reply->sender(), ProsodyServer::kConciergeAccount);
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(reply->firstBody())->text(), "您好");
    EXPECT_EQ(reply->extension()["weichat"]["agent"]["userNickname"].asString(), "小柯");
    EXPECT_EQ(reply->extension()["weichat"]["agent"]["avatar"].asString(), "/agents/first.png");
    // A set, so the order in which the two receipts arrived does not matter.
    std::set<ImReceiptKind> kinds;
    for (const ImReceipt& receipt : traveller->delegate.receipts()) {
        EXPECT_EQ(receipt.messageId, "q-1");
        kinds.insert(receipt.kind);
    }
    EXPECT_EQ(kinds, (std::set<ImReceiptKind>{ImReceiptKind::Delivered, ImReceiptKind::Read}));
    ASSERT_EQ(concierge->received().size(), 1u);
    EXPECT_EQ(concierge->received()[0]->id(), "q-1");
}

namespace {

// The file at `url` on the server's file share, as any client fetches it into `file`; empty when it fails.
Data fetch(XmppTransport& transport, const std::string& url, const std::string& file)
{
    // Held by shared pointers, so the download callback can still write safely if it fires after
    // fetch has returned on a timeout.
    auto result = std::make_shared<std::optional<Data>>();
    auto mutex = std::make_shared<std::mutex>();
    transport.download(url, file, 1 << 20, [result, mutex, file](std::optional<ImError> error) {
        std::lock_guard lock(*mutex);
        *result = error ? Data() : ImAttachmentFiles::read(file).value_or(Data());
    });
    // The wait's result is ignored: on a timeout the optional stays empty, and value_or then
    // returns empty Data.
    waitForServer([&] {
        std::lock_guard lock(*mutex);
        return result->has_value();
    });
    std::lock_guard lock(*mutex);
    return result->value_or(Data());
}

}  // namespace

TEST_F(XmppConciergeThreadTest, PicturesGoBothWaysThroughTheFileShareAndAreReadWhenTheConciergeReads)
{
    // The concierge's picture, and its thumbnail, come down whole.
    std::string photo = std::string(CORVEL_SOURCE_DIR) + "/resources/welcome_bg1.jpg";
    // An empty string is what a successful send returns here.
    ASSERT_EQ(concierge->sendImage("traveller", photo), "");
    ASSERT_TRUE(waitForServer([&] { return traveller->delegate.received().size() == 1; }));
    // The traveller's app answers the concierge, a contact of its, as the chat service does.
    traveller->transport->sendReceipt(
        {ImReceiptKind::Delivered, traveller->delegate.received()[0]->id(), ProsodyServer::kConciergeAccount, "traveller", 0});
    // deliver() succeeds only once the traveller's delivery receipt, sent just above, has arrived.
    EXPECT_TRUE(concierge->deliver(std::chrono::seconds(60))) << "the traveller's delivery receipt";
    ASSERT_EQ(traveller->delegate.received().size(), 1u);
    auto image = traveller->delegate.received()[0]->firstBody();
    ASSERT_EQ(image->bodyType(), ImMessageBodyType::Image);
    // The full picture must come back byte for byte equal to the source file.
    EXPECT_EQ(fetch(*traveller->transport, image->remoteUrl(), folder.path() + "/picture"), ImAttachmentFiles::read(photo));
    std::optional<Bitmap> thumbnail = ImageCodec::decode(fetch(*traveller->transport, image->attachment().thumbnailRemoteUrl, folder.path() + "/thumbnail"));
    ASSERT_TRUE(thumbnail);
    // The thumbnail's longer side is at most 200 pixels.
    EXPECT_LE(std::max(thumbnail->width, thumbnail->height), 200);

    // The traveller's picture goes up, and the concierge gets a JPEG it can read.
    std::string mine = folder.path() + "/mine.jpg";
    // 64 pixels wide, the width checked after the concierge receives it.
    ASSERT_TRUE(ImAttachmentFiles::write(mine, jpegPhoto(64, 48, 4, 0.8)));
    auto uploaded = std::make_shared<std::atomic<bool>>(false);
    auto url = std::make_shared<std::string>();
    traveller->transport->upload(mine, [uploaded, url](std::string address, std::optional<ImError>) {
        *url = address;
        *uploaded = true;
    });
    ASSERT_TRUE(waitForServer([&] { return uploaded->load(); }));
    ASSERT_FALSE(url->empty());
    ImAttachment attachment;
    attachment.remoteUrl = *url;
    auto message = std::make_shared<ImMessage>(ProsodyServer::kConciergeAccount,
                                               std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImImageBody>(attachment)});
    message->setId("picture-1");
    traveller->transport->send(message);
    ASSERT_TRUE(waitForServer([&] { return concierge->received().size() == 1; }));
    auto received = concierge->received()[0]->firstBody();
    ASSERT_EQ(received->bodyType(), ImMessageBodyType::Image);
    // Fetched through the traveller's transport, so the URL the concierge received works for any
    // client.
    std::optional<Bitmap> picture = ImageCodec::decode(fetch(*traveller->transport, received->remoteUrl(), folder.path() + "/mine-fetched"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 64);

    // Read only when the concierge reads, once.
    ASSERT_TRUE(waitForServer([&] { return traveller->delegate.receipts().size() == 1; }));
    EXPECT_EQ(traveller->delegate.receipts()[0].kind, ImReceiptKind::Delivered);
    // Another sender has nothing unread, so no receipt is sent.
    EXPECT_EQ(concierge->readEverything("someone else"), std::vector<std::string>{});
    EXPECT_EQ(concierge->readEverything("traveller"), std::vector<std::string>{"picture-1"});
    // A second call returns nothing, so the Read receipt awaited at 344 goes out only once.
    EXPECT_EQ(concierge->readEverything("traveller"), std::vector<std::string>{});
    ASSERT_TRUE(waitForServer([&] { return traveller->delegate.receipts().size() == 2; }));
    EXPECT_EQ(traveller->delegate.receipts()[1].kind, ImReceiptKind::Read);
    EXPECT_EQ(traveller->delegate.receipts()[1].messageId, "picture-1");
}
