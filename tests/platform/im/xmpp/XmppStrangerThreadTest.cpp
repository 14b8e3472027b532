// The app's chat service against a real Prosody where anyone may write to the traveller: a stranger
// account and the concierge say what the app's transport never says (forged marks, bodies that name
// files of the phone, messages that ask for no receipt), and the test looks at what each changed.

#include "platform/im/ImImageBody.h"

#include "platform/net/LocalServer.h"
#include "support/Pictures.h"
#include "support/XmppStrangerFixture.h"

#include <atomic>
#include <condition_variable>

namespace {

// Pictures on a web server of the test's, which counts how often each is asked for.
class PictureServer {
public:
    explicit PictureServer(const std::map<std::string, std::string>& pictures)
    {
        for (const auto& [path, bytes] : pictures) {
            asked_[path] = 0;
            local_.server.Get(path, [this, path, bytes](const httplib::Request&, httplib::Response& response) {
                ++asked_.at(path);
                response.set_content(bytes, "image/jpeg");
            });
        }
        local_.start();
    }
    std::string url(const std::string& path) const { return local_.url(path); }
    int asked(const std::string& path) const { return asked_.at(path).load(); }

private:
    std::map<std::string, std::atomic<int>> asked_;
    LocalServer local_;
};

// A picture message as a plain client with the app's extensions writes it: its address as the text
// and as an out-of-band link, the picture body, and the agent's name and avatar.
std::string pictureStanza(const std::string& url)
{
    return "<body>" + url + "</body><x xmlns='jabber:x:oob'><url>" + url +
           "</url></x><bodies xmlns='urn:corvel:message'>[{\"type\":2,\"remoteUrl\":\"" + url +
           "\"}]</bodies><ext xmlns='urn:corvel:message'>{\"weichat\":{\"agent\":{\"userNickname\":\"小柯\","
           "\"avatar\":\"/a.png\"}}}</ext>";
}

std::string jpegBytes()
{
    Data jpeg = jpegPhoto(40, 30, 0, 0.8);
    return std::string(jpeg.bytes.begin(), jpeg.bytes.end());
}

class XmppStrangerThreadTest : public XmppStrangerFixture {
protected:
    void SetUp() override
    {
        XmppStrangerFixture::SetUp();
        logIn();
    }
    // `client` enters chat room `roomId` under `nickname` and waits until the room has taken it.
    void enter(XmppRawClient& client, const std::string& roomId, const std::string& nickname)
    {
        std::string address = roomId + "@conference.localhost/" + nickname;
        client.send("<presence to='" + address + "'><x xmlns='http://jabber.org/protocol/muc'/></presence>");
        ASSERT_TRUE(waitFor([&] {
            client.pump();
            return client.received("from=\"" + address + "\"");
        }));
    }
    std::shared_ptr<ImMessage> inRoom(const std::string& roomId, const std::string& id)
    {
        return stored(roomId, id, ImChat::Room);
    }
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

// Plain clients send a reply and the mark of what it answers in one stanza.
TEST_F(XmppStrangerThreadTest, ABodyThatCarriesAReceiptOrAReadMarkIsKeptOnceAndAnswered)
{
    auto mine = service().sendAsync(std::make_shared<ImMessage>(
        kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>("几点集合？")}));
    ASSERT_TRUE(waitForServer([&] { return mine->delivery() == ImDeliveryState::Delivered; }));

    const std::string asks = "<request xmlns='urn:xmpp:receipts'/>";
    concierge->send(chat("c-with-receipt", "<body>收到</body><received xmlns='urn:xmpp:receipts' id='" + mine->id() +
                                               "'/>" + asks));
    concierge->send(chat("c-with-mark", "<body>八点</body><displayed xmlns='urn:xmpp:chat-markers:0' id='" +
                                            mine->id() + "'/>" + asks));
    ASSERT_TRUE(waitFor([&] { return heard->heard("c-with-receipt") && heard->heard("c-with-mark"); }));
    ASSERT_TRUE(waitFor([&] { return heard->read.size() == 1 && heard->delivered.size() == 1; }));

    sendAfterAll(*concierge, kConcierge, "after all");
    EXPECT_EQ(std::count(heard->ids.begin(), heard->ids.end(), "c-with-receipt"), 1);
    EXPECT_EQ(std::count(heard->ids.begin(), heard->ids.end(), "c-with-mark"), 1);
    auto page = service().openConversation(kConcierge, ImChat::Single)->loadEarlier(100, kNewest);
    ASSERT_EQ(page.size(), 4u) << "the question, the two replies, and after all";
    EXPECT_EQ(stored(kConcierge, "c-with-receipt")->firstBody()->bodyType(), ImMessageBodyType::Text);
    auto sent = stored(kConcierge, mine->id());
    EXPECT_TRUE(sent->deliverAcknowledged());
    EXPECT_TRUE(sent->readAcknowledged());
    for (const char* reply : {"c-with-receipt", "c-with-mark"}) {
        EXPECT_EQ(concierge->count("<received id=\"" + std::string(reply) + "\""), 1u) << reply << " asked for a receipt";
        EXPECT_TRUE(stored(kConcierge, reply)->deliverAcknowledged());
    }
}

// A plain client that does not ask for read marks gets none, now or once the history is read back.
TEST_F(XmppStrangerThreadTest, OnlyAMessageThatAsksForAReadMarkGetsOne)
{
    concierge->send(chat("c-plain", "<body>您好</body>"));
    concierge->send(chat("c-markable", "<body>请问</body><markable xmlns='urn:xmpp:chat-markers:0'/>"));
    ASSERT_TRUE(waitFor([&] { return heard->heard("c-plain") && heard->heard("c-markable"); }));

    for (const char* id : {"c-plain", "c-markable"})
        EXPECT_TRUE(service().sendReadReceipt(stored(kConcierge, id))) << id;
    sendAfterAll(*concierge, kConcierge, "after all");
    auto marks = concierge->stanzasWith("<displayed ");
    ASSERT_EQ(marks.size(), 1u) << concierge->receivedText();
    EXPECT_NE(marks[0].find("c-markable"), std::string::npos) << marks[0];
    EXPECT_TRUE(stored(kConcierge, "c-plain")->readAcknowledged()) << "no mark is owed";
}

// Anyone may take a nickname in a room: the concierge's, or the traveller's own. Only the account
// the room tells is the concierge; anyone else is an occupant known by its address in the room,
// whose picture nobody fetches unasked, and the traveller's join takes another nickname.
TEST_F(XmppStrangerThreadTest, InARoomOnlyTheAccountTheRoomTellsIsTheConcierge)
{
    PictureServer pictures({{"/stranger.jpg", jpegBytes()}, {"/concierge.jpg", jpegBytes()}});
    XmppRawClient strangerAgain(server.port(), "stranger@localhost/phone", "secret");
    ASSERT_TRUE(strangerAgain.waitForConnection());
    enter(*stranger, "lobby", kConcierge);
    enter(strangerAgain, "lobby", "traveller");
    std::optional<const ImError*> joined;
    service().joinChatroomAsync("lobby", [&](const ImChatroom&, const ImError* error) { joined = error; });
    ASSERT_TRUE(waitFor([&] {
        strangerAgain.pump();
        return joined.has_value();
    }));
    EXPECT_EQ(*joined, nullptr) << "joined under another nickname";
    EXPECT_TRUE(strangerAgain.received("lobby@conference.localhost/traveller_"));
    enter(*concierge, "lobby", "管家");

    stranger->send("<message type='groupchat' id='s-picture' to='lobby@conference.localhost'>" +
                   pictureStanza(pictures.url("/stranger.jpg")) + "</message>");
    concierge->send("<message type='groupchat' id='c-picture' to='lobby@conference.localhost'>" +
                    pictureStanza(pictures.url("/concierge.jpg")) + "</message>");
    ASSERT_TRUE(waitFor([&] { return heard->heard("s-picture") && heard->heard("c-picture"); }));
    ASSERT_TRUE(waitFor([&] { return service().workInFlight() == 0; }));

    auto strangers = inRoom("lobby", "s-picture");
    ASSERT_TRUE(strangers);
    EXPECT_EQ(strangers->sender(), "lobby@conference.localhost/" + kConcierge);
    EXPECT_EQ(strangers->groupSender(), "lobby@conference.localhost/" + kConcierge);
    EXPECT_FALSE(service().isFromContact(*strangers));
    EXPECT_EQ(strangers->firstBody()->thumbnailStatus(), ImDownloadStatus::NotStarted);
    EXPECT_EQ(pictures.asked("/stranger.jpg"), 0);

    auto conciergesPicture = inRoom("lobby", "c-picture");
    ASSERT_TRUE(conciergesPicture);
    EXPECT_EQ(conciergesPicture->sender(), kConcierge) << "the room told the concierge's account";
    EXPECT_TRUE(service().isFromContact(*conciergesPicture));
    EXPECT_EQ(conciergesPicture->firstBody()->thumbnailStatus(), ImDownloadStatus::Succeeded);
    EXPECT_EQ(pictures.asked("/concierge.jpg"), 1);
}

// A "picture" that is a web page counts as a failed download: not fetched again after a restart,
// only when the person asks.
TEST_F(XmppStrangerThreadTest, APictureThatIsNoPictureFailsAndWaitsForATap)
{
    PictureServer pictures({{"/page.jpg", std::string("<!DOCTYPE html><html><body>Sign in</body></html>")}});
    concierge->send(chat("c-page", pictureStanza(pictures.url("/page.jpg"))));
    ASSERT_TRUE(waitFor([&] { return heard->heard("c-page"); }));
    ASSERT_TRUE(waitFor([&] { return service().workInFlight() == 0; }));
    EXPECT_EQ(stored(kConcierge, "c-page")->firstBody()->thumbnailStatus(), ImDownloadStatus::Failed);
    EXPECT_EQ(stored(kConcierge, "c-page")->firstBody()->thumbnailFile(), "");
    EXPECT_EQ(pictures.asked("/page.jpg"), 1);

    // The app starts again on its history.
    app.reset();
    transport = std::make_shared<XmppTransport>(link->host(), ProsodyServer::kDomain);
    app.emplace(transport);
    service().setContacts({kConcierge});
    logIn();
    auto again = stored(kConcierge, "c-page");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->firstBody()->thumbnailStatus(), ImDownloadStatus::Failed);
    sendAfterAll(*concierge, kConcierge, "after all");
    EXPECT_EQ(pictures.asked("/page.jpg"), 1);

    std::optional<const ImError*> answer;
    service().downloadThumbnailAsync(again, [&](const std::shared_ptr<ImMessage>&, const ImError* error) { answer = error; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_NE(*answer, nullptr);
    EXPECT_EQ(pictures.asked("/page.jpg"), 2) << "asked for";
}

// The user's photo never waits behind the concierge's pictures: four that come down a byte a second
// hold every download, and the photo still reaches the concierge while they do.
TEST_F(XmppStrangerThreadTest, TheUsersPhotoGoesUpWhileSlowDownloadsHoldEveryDownloadLane)
{
    using namespace std::chrono_literals;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> asked = 0;
    std::atomic<int> ended = 0;  // downloads the app gave up, or the test let go
    LocalServer slow;
    slow.server.Get(R"(/slow\d\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
        ++asked;
        response.set_chunked_content_provider("image/jpeg", [&](size_t, httplib::DataSink& sink) {
            std::unique_lock lock(mutex);
            if (released.wait_for(lock, 1s, [&] { return release; }) || !sink.write("s", 1)) {
                ++ended;
                return false;
            }
            return true;
        });
    });
    slow.start();
    std::vector<std::string> ids;
    for (size_t i = 0; i < XmppFileShare::kDownloadWorkers; ++i) {
        ids.push_back("c-slow-" + std::to_string(i));
        concierge->send(chat(ids.back(), pictureStanza(slow.url("/slow" + std::to_string(i) + ".jpg"))));
    }
    ASSERT_TRUE(waitFor([&] { return asked == int(ids.size()); }));

    auto picture = UIImage::imageWithData(jpegPhoto(320, 240, 8, 0.8), "photo");
    auto photo = service().sendAsync(std::make_shared<ImMessage>(
        kConcierge, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImImageBody>(ImImageContent(picture, "image"))}));
    ASSERT_TRUE(waitFor([&] { return photo->delivery() != ImDeliveryState::Delivering; }));
    ASSERT_EQ(photo->delivery(), ImDeliveryState::Delivered);
    ASSERT_TRUE(waitFor([&] { return concierge->received(photo->firstBody()->remoteUrl()); }));
    EXPECT_EQ(ended, 0) << "the slow downloads were still under way";
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitFor([&] { return service().workInFlight() == 0; }));
}
