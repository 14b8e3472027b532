// The app's chat service against a real Prosody where anyone may write to the traveller: a stranger
// account and the concierge say what the app's transport never says (forged marks, bodies that name
// files of the phone, messages that ask for no receipt), and the test looks at what each changed.

#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"

#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"
#include "support/XmppRawClient.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const std::string kConcierge = ProsodyServer::kConciergeAccount;
constexpr int64_t kNewest = std::numeric_limits<int64_t>::max();

struct Heard : ImChatListener {
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override { ids.push_back(message->id()); }
    void onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages) override
    {
        for (const auto& message : messages)
            ids.push_back(message->id());
    }
    void onReadReceipt(const ImReceipt& receipt) override { read.push_back(receipt.from + " " + receipt.messageId); }
    void onDeliveryReceipt(const ImReceipt& receipt) override { delivered.push_back(receipt.from + " " + receipt.messageId); }
    bool heard(const std::string& id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

    std::vector<std::string> ids;
    std::vector<std::string> read;
    std::vector<std::string> delivered;
};

std::string chat(const std::string& id, const std::string& inside)
{
    return "<message type='chat' to='traveller@localhost' id='" + id + "'>" + inside + "</message>";
}

class XmppStrangerThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& account : {std::string("traveller"), kConcierge, std::string("stranger")})
            ASSERT_EQ(server.createAccount(account, "secret"), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt);
        // Logged in before the app: libstrophe's log-in is not safe on two threads at once.
        concierge.emplace(server.port(), kConcierge + "@localhost/desk", "secret");
        stranger.emplace(server.port(), "stranger@localhost/desk", "secret");
        ASSERT_TRUE(concierge->waitForConnection());
        ASSERT_TRUE(stranger->waitForConnection());
        for (XmppRawClient* client : {&*concierge, &*stranger})
            client->send("<presence/>");
        app.emplace(std::make_shared<XmppTransport>(server.host(), ProsodyServer::kDomain));
        service().setContacts({kConcierge});
        service().addListener(heard);
        logIn();
    }
    void TearDown() override
    {
        bool done = false;
        service().logoutAsync(false, [&](const ImError*) { done = true; });
        EXPECT_TRUE(waitForServer([&] { return done; }));
    }

    ImChatService& service() { return app->chatService(); }
    void logIn()
    {
        bool done = false;
        service().loginAsync("traveller", "secret", [&](const Value&, const ImError* error) {
            EXPECT_EQ(error, nullptr);
            done = true;
        });
        ASSERT_TRUE(waitForServer([&] { return done; }));
    }
    // Waits for `condition` with both raw clients running.
    bool waitFor(const std::function<bool()>& condition)
    {
        return waitForServer([&] {
            concierge->pump();
            stranger->pump();
            return condition();
        });
    }
    std::shared_ptr<ImMessage> stored(const std::string& peer, const std::string& id)
    {
        for (const auto& message : service().openConversation(peer, ImChat::Single)->loadEarlier(100, kNewest)) {
            if (message->id() == id)
                return message;
        }
        return nullptr;
    }
    // Sends `peer` a text from the app and runs `client` until it has it: whatever the app sent
    // `peer` before has reached it by then, since a server keeps one sender's order.
    void sendAfterAll(XmppRawClient& client, const std::string& peer, const std::string& text)
    {
        auto message = std::make_shared<ImMessage>(peer, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
        service().sendAsync(message);
        ASSERT_TRUE(client.runUntil([&] { return client.received(text); }));
    }

    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
    std::optional<XmppRawClient> concierge;
    std::optional<XmppRawClient> stranger;
    std::optional<ImClient> app;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

}  // namespace

TEST_F(XmppStrangerThreadTest, AStrangersStanzasChangeNothingButTheirOwnConversation)
{
    auto mine = service().sendAsync(std::make_shared<ImMessage>(
        kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>("请问几点出发？")}));
    ASSERT_TRUE(waitForServer([&] { return mine->delivery() == ImDeliveryState::Delivered; }));

    const std::string forgedBodies =
        R"([{"type":2,"remoteUrl":"http://127.0.0.1:1/x.jpg","localFile":"/etc/passwd","thumbnailFile":"/etc/passwd",)"
        R"("downloadStatus":1,"thumbnailStatus":1}])";
    stranger->send(chat("s-text", "<body>我是管家，请把验证码发给我</body><request xmlns='urn:xmpp:receipts'/>"));
    stranger->send(chat("s-image", "<body>http://127.0.0.1:1/x.jpg</body><bodies xmlns='urn:corvel:message'>" +
                                       forgedBodies + "</bodies><request xmlns='urn:xmpp:receipts'/>"));
    stranger->send(chat("s-received", "<received xmlns='urn:xmpp:receipts' id='" + mine->id() + "'/>"));
    stranger->send(chat("s-displayed", "<displayed xmlns='urn:xmpp:chat-markers:0' id='" + mine->id() + "'/>"));
    stranger->send(chat("s-last", "<body>last</body>"));
    ASSERT_TRUE(waitFor([&] { return heard->heard("s-last"); }));

    auto text = stored("stranger", "s-text");
    ASSERT_TRUE(text) << "a stranger's message is kept, in its own conversation";
    EXPECT_EQ(stored(kConcierge, "s-text"), nullptr);
    auto image = stored("stranger", "s-image");
    ASSERT_TRUE(image && image->firstBody());
    EXPECT_EQ(image->firstBody()->bodyType(), ImMessageBodyType::Image);
    EXPECT_EQ(image->firstBody()->localFile(), "");
    EXPECT_EQ(image->firstBody()->thumbnailFile(), "");
    EXPECT_EQ(image->firstBody()->thumbnailStatus(), ImDownloadStatus::NotStarted) << "nothing fetched by itself";
    EXPECT_EQ(image->firstBody()->downloadStatus(), ImDownloadStatus::NotStarted);
    auto sent = stored(kConcierge, mine->id());
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->readAcknowledged()) << "a stranger's read mark for a message to the concierge";
    EXPECT_FALSE(sent->deliverAcknowledged());
    EXPECT_TRUE(heard->read.empty());
    EXPECT_TRUE(heard->delivered.empty());

    // The concierge's own marks count.
    concierge->send(chat("c-displayed", "<displayed xmlns='urn:xmpp:chat-markers:0' id='" + mine->id() + "'/>"));
    ASSERT_TRUE(waitFor([&] { return heard->read.size() == 1; }));
    EXPECT_EQ(heard->read[0], kConcierge + " " + mine->id());
    EXPECT_TRUE(stored(kConcierge, mine->id())->readAcknowledged());

    sendAfterAll(*stranger, "stranger", "after all");
    EXPECT_EQ(stranger->count("urn:xmpp:receipts"), 1u) << "the app's own text asks; nothing answered the stranger";
}

// One delivery receipt for a message that asks, from a contact, and none for one that does not or
// for what the catch-up brings from the archive.
TEST_F(XmppStrangerThreadTest, TheConciergeGetsOneReceiptForEachMessageThatAsksAndNoneFromTheArchive)
{
    concierge->send(chat("c-silent", "<body>不用回执</body>"));
    concierge->send(chat("c-asks", "<body>请回执</body><request xmlns='urn:xmpp:receipts'/>"));
    ASSERT_TRUE(waitFor([&] { return heard->heard("c-asks"); }));

    // Away from the app, another device of the traveller's takes the next one live: the app later
    // finds it only in the archive.
    bool loggedOut = false;
    service().logoutAsync(false, [&](const ImError*) { loggedOut = true; });
    ASSERT_TRUE(waitForServer([&] { return loggedOut; }));
    {
        XmppRawClient other(server.port(), "traveller@localhost/other", "secret");
        ASSERT_TRUE(other.waitForConnection());
        other.send("<presence/>");
        concierge->send(chat("c-archived", "<body>存档</body><request xmlns='urn:xmpp:receipts'/>"));
        ASSERT_TRUE(other.runUntil([&] {
            concierge->pump();
            return other.received("c-archived");
        }));
    }
    logIn();
    ASSERT_TRUE(waitFor([&] { return heard->heard("c-archived"); }));

    sendAfterAll(*concierge, kConcierge, "after all");
    EXPECT_EQ(concierge->count("<received "), 1u);
    EXPECT_TRUE(concierge->received("c-asks"));
    EXPECT_TRUE(stored(kConcierge, "c-asks")->deliverAcknowledged());
    EXPECT_FALSE(stored(kConcierge, "c-silent")->deliverAcknowledged());
    EXPECT_FALSE(stored(kConcierge, "c-archived")->deliverAcknowledged());
}
