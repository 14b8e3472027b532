// The client against each XMPP server it may meet (XmppTestServer).

#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"

#include "support/TempDataFolder.h"
#include "support/XmppApp.h"
#include "support/XmppParty.h"
#include "support/XmppRawClient.h"
#include "support/XmppTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::shared_ptr<ImMessage> textMessage(const std::string& id, const std::string& to, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(to, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    message->setId(id);
    return message;
}

class XmppServersThreadTest : public ::testing::TestWithParam<XmppServerKind> {
protected:
    void SetUp() override { ASSERT_EQ(server.start({"alice", "bob", "carol"}), std::nullopt); }

    TempDataFolder folder;
    XmppTestServer server{GetParam(), folder.path() + "/server"};
};

}  // namespace

TEST_P(XmppServersThreadTest, LogInSendReceiptAndReply)
{
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    EXPECT_EQ(bob.login("bob", "secret").value_or(ImError{}).code, ImError::AlreadyLoggedIn);

    alice.transport->send(textMessage("q-1", "bob", "在吗？"));
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() == 1; }));
    EXPECT_EQ(bob.delegate.received()[0]->id(), "q-1");
    EXPECT_EQ(bob.delegate.received()[0]->sender(), "alice");
    EXPECT_TRUE(bob.delegate.received()[0]->receiptRequested());
    bob.transport->sendReceipt({ImReceiptKind::Delivered, "q-1", "alice", "bob", 0});
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.receipts().size() == 1; }));
    EXPECT_EQ(alice.delegate.receipts()[0].kind, ImReceiptKind::Delivered);
    EXPECT_EQ(alice.delegate.receipts()[0].messageId, "q-1");

    bob.transport->send(textMessage("a-1", "alice", "在的"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.received().size() == 1 && bob.delegate.sent().size() == 1; }));
    EXPECT_EQ(alice.delegate.received()[0]->id(), "a-1");
    EXPECT_EQ(bob.delegate.sent()[0].error, std::nullopt);
    ASSERT_EQ(alice.delegate.sent().size(), 1u);
    EXPECT_EQ(alice.delegate.sent()[0].error, std::nullopt);

    // What came while bob was away reaches him after his next log-in, once.
    bob.logout();
    alice.transport->send(textMessage("q-2", "bob", "还在吗？"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 2; }));
    XmppParty bobAgain(server.host());
    ASSERT_EQ(bobAgain.login("bob", "secret"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return bobAgain.delegate.batches() == 1; }));
    std::vector<std::string> ids;
    for (const auto& message : bobAgain.delegate.offline())
        ids.push_back(message->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"q-1", "a-1", "q-2"})) << "the archive's messages, bob's own too, each once";
    if (ids.size() == 3) {
        std::shared_ptr<ImMessage> own = bobAgain.delegate.offline()[1];
        EXPECT_EQ(own->sender(), "bob");
        EXPECT_EQ(own->conversationId(), "alice");
        EXPECT_TRUE(own->readLocally());
    }
}

TEST_P(XmppServersThreadTest, DeletedMessagesStayDeletedAfterARestart)
{
    XmppParty alice(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    auto aliceSays = [&](const std::vector<std::string>& ids) {
        for (const std::string& id : ids)
            alice.transport->send(textMessage(id, "bob", "text of " + id));
        return waitForServer([&] { return alice.delegate.tookAll(ids); });
    };

    std::optional<XmppApp> bob(std::in_place, server.host(), "bob");
    ASSERT_TRUE(aliceSays({"a", "b", "c"}));
    ASSERT_TRUE(waitForServer([&] { return bob->listener->live.size() == 3; }));
    auto conversation = bob->client.chatService().openConversation("alice", ImChat::Single);
    ASSERT_TRUE(conversation->deleteMessage("a"));
    ASSERT_TRUE(conversation->deleteMessage("b"));

    // The catch-up reads the archive around what the history keeps: a and b are in it.
    bob.reset();
    ASSERT_TRUE(aliceSays({"d"}));
    bob.emplace(server.host(), "bob");
    ASSERT_TRUE(waitForServer([&] { return bob->listener->batches.size() == 1; }));
    EXPECT_EQ(bob->listener->batches[0], std::vector<std::string>{"d"});
    EXPECT_EQ(bob->historyWith("alice"), (std::vector<std::string>{"c", "d"}));
}

// A hung server keeps its connections open, the kernel taking what is sent: the app checks the
// quiet connection, gives it up when nothing answers, and fails the message in its time (shortened
// here). Once the server goes on it reads what it held: a resumed session shows the message sent,
// as the server's count has it; a server that would not resume leaves it for a retry; either way
// the message arrives once.
TEST_P(XmppServersThreadTest, AMessageToAStoppedServerFailsInTimeAndArrivesOnceItIsBack)
{
    using std::chrono::seconds;
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    alice.transport->setTimeBounds(
        {.quietBeforePing = seconds(2), .ackWaitBeforeRequest = seconds(1), .answerWait = seconds(2),
         .longestUnacknowledged = seconds(6)});

    int sessions = alice.delegate.sessions();
    server.pause();
    alice.transport->send(textMessage("frozen", "bob", "在吗？"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 1; }));
    EXPECT_EQ(alice.delegate.sent()[0].error.value_or(ImError{}).code, ImError::ServerUnreachable);

    server.resume();
    auto outcomeOf = [&](const std::string& id) {
        std::optional<int> outcome;
        for (const auto& sent : alice.delegate.sent()) {
            if (sent.id == id)
                outcome = sent.error.value_or(ImError{}).code;
        }
        return outcome;
    };
    // Back on: resumed (the server's count covers the message) or in a session of its own.
    ASSERT_TRUE(spinUntil([&] { return outcomeOf("frozen") == 0 || alice.delegate.sessions() > sessions; }, seconds(90)));
    alice.transport->send(textMessage("after", "bob", "after the freeze"));
    ASSERT_TRUE(waitForServer([&] { return outcomeOf("after").has_value(); }));
    EXPECT_EQ(outcomeOf("after"), 0);
    if (outcomeOf("frozen") != 0) {
        alice.transport->send(textMessage("frozen", "bob", "在吗？"));  // the retry
        ASSERT_TRUE(waitForServer([&] { return outcomeOf("frozen") == 0; }));
    }
    auto bobsIds = [&] {
        std::vector<std::string> ids;
        for (const auto& message : bob.delegate.received())
            ids.push_back(message->id());
        for (const auto& message : bob.delegate.offline())
            ids.push_back(message->id());
        return ids;
    };
    ASSERT_TRUE(waitForServer([&] { return std::ranges::count(bobsIds(), "after") == 1; }));
    EXPECT_EQ(std::ranges::count(bobsIds(), "frozen"), 1);
}

// A server that pings its clients drops one that never answers: every request to the app gets its
// answer. A contact's ping gets a result, its question of what the app can do the features it uses,
// anything else service-unavailable; a stranger learns nothing, not even that the app is there; an
// answer is never answered.
TEST_P(XmppServersThreadTest, EveryRequestToTheAppIsAnsweredAndAStrangerLearnsNothing)
{
    XmppApp bob(server.host(), "bob");
    bob.client.chatService().setContacts({"alice"});
    XmppRawClient alice(server.port(), "alice@localhost/plain", "secret");
    XmppRawClient carol(server.port(), "carol@localhost/plain", "secret");
    ASSERT_TRUE(alice.waitForConnection());
    ASSERT_TRUE(carol.waitForConnection());
    auto ask = [](XmppRawClient& client, const std::string& id, const std::string& type, const std::string& child) {
        client.send("<iq to='bob@localhost/corvel' id='" + id + "' type='" + type + "'>" + child + "</iq>");
    };
    const std::string ping = "<ping xmlns='urn:xmpp:ping'/>";
    const std::string disco = "<query xmlns='http://jabber.org/protocol/disco#info'/>";
    ask(alice, "an-answer", "result", "");
    ask(alice, "an-error", "error", "<error type='cancel'><item-not-found xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>");
    struct Request {
        XmppRawClient& from;
        std::string id, type, child, answer;
    };
    const std::vector<Request> requests = {
        {alice, "ping", "get", ping, "type=\"result\""},
        {alice, "disco", "get", disco, "type=\"result\""},
        {alice, "disco-node", "get", "<query xmlns='http://jabber.org/protocol/disco#info' node='x'/>", "item-not-found"},
        {alice, "version", "get", "<query xmlns='jabber:iq:version'/>", "service-unavailable"},
        {alice, "unknown-set", "set", "<query xmlns='urn:example:unknown'/>", "service-unavailable"},
        {carol, "stranger-ping", "get", ping, "service-unavailable"},
        {carol, "stranger-disco", "get", disco, "service-unavailable"},
    };
    for (const Request& request : requests)
        ask(request.from, request.id, request.type, request.child);

    auto answerTo = [](const Request& request) {
        auto answers = request.from.stanzasWith("id=\"" + request.id + "\"");
        return answers.empty() ? std::string() : answers[0];
    };
    ASSERT_TRUE(waitForServer([&] {
        alice.pump();
        carol.pump();
        return std::ranges::all_of(requests, [&](const Request& request) { return !answerTo(request).empty(); });
    }));
    for (const Request& request : requests) {
        SCOPED_TRACE(request.id);
        EXPECT_NE(answerTo(request).find(request.answer), std::string::npos) << answerTo(request);
        EXPECT_EQ(request.from.stanzasWith("id=\"" + request.id + "\"").size(), 1u);
    }
    std::string features = answerTo(requests[1]);
    for (const char* feature : {"urn:xmpp:receipts", "urn:xmpp:chat-markers:0", "jabber:x:oob", "urn:xmpp:ping",
                                "http://jabber.org/protocol/disco#info", "category=\"client\""})
        EXPECT_NE(features.find(feature), std::string::npos) << feature;
    // Answered in order: the answers sent before the requests would be here by now.
    EXPECT_TRUE(alice.stanzasWith("id=\"an-answer\"").empty());
    EXPECT_TRUE(alice.stanzasWith("id=\"an-error\"").empty());
}

INSTANTIATE_TEST_SUITE_P(, XmppServersThreadTest, ::testing::Values(XmppServerKind::Prosody, XmppServerKind::Ejabberd),
                         [](const auto& info) { return nameOf(info.param); });
