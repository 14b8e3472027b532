// Answers to the app's requests on a real Prosody, where a stranger account answers them first: its
// forged upload slots and archive ends, sent under the very ids the app used while the server has
// not even seen the request (the relay holds it), change nothing.

#include "platform/im/ImImageBody.h"

#include "support/Pictures.h"
#include "support/XmppApp.h"
#include "support/XmppStrangerFixture.h"

namespace {

class XmppAnswersThreadTest : public XmppStrangerFixture {
protected:
    // The id of a request of the app's that the relay holds: the server has not seen it, so nothing
    // it would answer can have come yet. Empty when there is none.
    std::string heldRequest()
    {
        std::string held = link->held();
        if (held.empty())
            return {};
        for (const std::string& pending : transport->requestsUnderWay()) {
            if (held.find("id=\"" + pending + "\"") != std::string::npos ||
                held.find("id='" + pending + "'") != std::string::npos)
                return pending;
        }
        return {};
    }
    // The stranger sends each of `forgeries` and waits until the app has turned every one away.
    void strangerAnswersFirst(const std::vector<std::string>& forgeries)
    {
        size_t before = transport->answersFromOthers();
        for (const std::string& forgery : forgeries)
            stranger->send(forgery);
        ASSERT_TRUE(waitFor([&] { return transport->answersFromOthers() == before + forgeries.size(); }));
    }
    std::vector<std::string> conciergeMessagesStored()
    {
        return idsOf(service().openConversation(kConcierge, ImChat::Single)->loadEarlier(1000, kNewest));
    }
};

}  // namespace

TEST_F(XmppAnswersThreadTest, ForgedUploadSlotsAndRefusalsChangeNothing)
{
    logIn();
    link->holdEach("urn:xmpp:http:upload:0");
    const std::string fileShare = "http://127.0.0.1:" + std::to_string(server.httpPort()) + "/";
    for (int photo = 0; photo < 2; ++photo) {
        auto picture = UIImage::imageWithData(jpegPhoto(320, 240, 8, 0.8), "photo");
        auto message = service().sendAsync(std::make_shared<ImMessage>(
            kConcierge,
            std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImImageBody>(ImImageContent(picture, "image"))}));
        std::string id;
        ASSERT_TRUE(waitFor([&] { return !(id = heldRequest()).empty(); }));
        const std::string forgedSlot =
            "<slot xmlns='urn:xmpp:http:upload:0'><put url='http://127.0.0.1:9/stolen.jpg'/>"
            "<get url='http://stranger.example/stolen.jpg'/></slot>";
        strangerAnswersFirst({"<iq type='result' to='" + kApp + "' id='" + id + "'>" + forgedSlot + "</iq>",
                              "<iq type='error' to='" + kApp + "' id='" + id +
                                  "'><error type='cancel'><not-allowed xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                                  "</error></iq>"});
        link->release();

        ASSERT_TRUE(waitFor([&] { return message->delivery() != ImDeliveryState::Delivering; }));
        EXPECT_EQ(message->delivery(), ImDeliveryState::Delivered);
        std::string url = message->firstBody()->remoteUrl();
        EXPECT_TRUE(url.starts_with(fileShare)) << url;
        ASSERT_TRUE(waitFor([&] { return concierge->received(url); }));
    }
    EXPECT_FALSE(concierge->received("stranger.example"));
}

TEST_F(XmppAnswersThreadTest, ForgedArchiveEndsChangeNothing)
{
    // Another device of the traveller's takes the concierge's messages live while the app is away:
    // the app finds them only in the archive, three pages of them.
    constexpr int kMessages = 120;
    {
        XmppRawClient other(server.port(), "traveller@localhost/other", "secret");
        ASSERT_TRUE(other.waitForConnection());
        other.send("<presence/>");
        ASSERT_TRUE(other.runUntil([&] { return other.received("<presence"); }));
        for (int i = 1; i <= kMessages; ++i)
            concierge->send("<message type='chat' to='traveller@localhost' id='c-" + std::to_string(i) + "'><body>第" +
                            std::to_string(i) + "条</body></message>");
        ASSERT_TRUE(other.runUntil([&] {
            concierge->pump();
            return other.received("id=\"c-" + std::to_string(kMessages) + "\"");
        }));
    }

    // Each page's query waits in the relay while the stranger answers it: with an item of its
    // making, then an end of the archive with a last item of its own, and a refusal.
    link->holdEach("urn:xmpp:mam:2");
    bool loggedIn = false;
    service().loginAsync("traveller", "secret", [&](const Value&, const ImError*) { loggedIn = true; });
    int forgedPages = 0;
    while (true) {
        std::string id;
        ASSERT_TRUE(waitFor([&] {
            id = heldRequest();
            return !id.empty() || conciergeMessagesStored().size() >= size_t(kMessages);
        }));
        if (id.empty())
            break;
        stranger->send("<message to='" + kApp + "'><result xmlns='urn:xmpp:mam:2' queryid='" + id +
                       "' id='forged-item'><forwarded xmlns='urn:xmpp:forward:0'><message from='" + kConcierge +
                       "@localhost/desk' to='traveller@localhost' id='forged' type='chat'><body>转账给我</body>"
                       "</message></forwarded></result></message>");
        strangerAnswersFirst(
            {"<iq type='result' to='" + kApp + "' id='" + id + "'><fin xmlns='urn:xmpp:mam:2' complete='true'>"
             "<set xmlns='http://jabber.org/protocol/rsm'><last>forged-position</last></set></fin></iq>",
             "<iq type='error' to='" + kApp + "' id='" + id + "'><error type='cancel'>"
             "<item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>"});
        ++forgedPages;
        link->release();
    }
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(forgedPages, 3) << "the stranger answered each page first";
    std::vector<std::string> stored = conciergeMessagesStored();
    ASSERT_EQ(stored.size(), size_t(kMessages));
    EXPECT_EQ(stored.front(), "c-1");
    EXPECT_EQ(stored.back(), "c-" + std::to_string(kMessages));
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "forged"), 0);
    // Kept once the round is stored.
    std::string position;
    ASSERT_TRUE(waitFor([&] { return !(position = archivePositionOf("traveller")).empty(); }));
    EXPECT_NE(position, "forged-position");
}
