// Integration tests of the XMPP transport against a real Prosody that each test starts itself.

#include "platform/im/XmppTransport.h"
#include "platform/im/ImTextBody.h"
#include "service/im/ProsodyServer.h"

#include "platform/foundation/Clock.h"

#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"
#include "support/XmppRawClient.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Builds a one-text message with a fixed sender of "alice" and a fixed timestamp, whichever party
// sends it. The first test checks that the receiver sees exactly this timestamp and sender.
std::shared_ptr<ImMessage> textMessage(const std::string& id, const std::string& to, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(to, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    message->setId(id);
    message->setSender("alice");
    message->setTimestampMs(1797037200123);
    return message;
}

// Returns an empty string when the first body is missing or is not a text body, because
// `dynamic_pointer_cast` then yields null.
std::string textOf(const std::shared_ptr<ImMessage>& message)
{
    auto body = std::dynamic_pointer_cast<ImTextBody>(message->firstBody());
    return body ? body->text() : "";
}

// Each test gets its own temporary folder and its own Prosody. `folder` is declared before
// `server`, so it is built first and destroyed last. That matters because the server's path is
// taken from `folder.path()`.
class XmppTransportThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is lower case, yet a later test expects "ForbiddenWord" to be refused. The
        // match the tests rely on therefore ignores case.
        server.setForbiddenWords({"forbiddenword"});
        // `carol` serves only as the stranger in the bounce test. A failed `ASSERT` here stops
        // `SetUp`, and gtest then skips the test body.
        for (const char* account : {"alice", "bob", "carol"})
            ASSERT_EQ(server.createAccount(account, "secret"), std::nullopt);
        // Starts the server only after the word list and the accounts are in place.
        ASSERT_EQ(server.start(), std::nullopt);
    }

    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
};

}  // namespace

TEST_F(XmppTransportThreadTest, TextsArriveWithIdTimeAndExtensionAndComeBackAsReceipts)
{
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);

    // Markup characters and entities in the text must come back unchanged. This shows that
    // escaping survives the round trip.
    auto message = textMessage("m-1", "bob", "你好 <b>&amp;</b>");
    message->setExtension(Value::dictionary({{"weichat", Value::dictionary({{"agent", "客服"}})}}));
    alice.transport->send(message);

    // Waits for both sides at once: bob's arrival and alice's send outcome come back on separate
    // paths.
    ASSERT_TRUE(waitForServer([&] { return !bob.delegate.received().empty() && !alice.delegate.sent().empty(); }));
    EXPECT_EQ(alice.delegate.sent()[0].id, "m-1");
    EXPECT_EQ(alice.delegate.sent()[0].error, std::nullopt);
    auto arrived = bob.delegate.received()[0];
    EXPECT_EQ(arrived->id(), "m-1");
    EXPECT_EQ(arrived->sender(), "alice");
    EXPECT_EQ(arrived->receiver(), "bob");
    // For a one-to-one message, the receiver's conversation is keyed by the sender's name.
    EXPECT_EQ(arrived->conversationId(), "alice");
    EXPECT_EQ(arrived->timestampMs(), 1797037200123);
    EXPECT_EQ(textOf(arrived), "你好 <b>&amp;</b>");
    EXPECT_EQ(arrived->extension().toJson(), message->extension().toJson());

    // The message asks for a delivery receipt; both receipts go when bob's app sends them.
    EXPECT_TRUE(arrived->receiptRequested());
    // A delivered receipt for m-1, from bob back to alice. The test waits for it to arrive before
    // sending the read receipt, so `receipts[0]` is always the delivered one.
    bob.transport->sendReceipt({ImReceiptKind::Delivered, "m-1", "alice", "bob", 0});
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.receipts().size() == 1; }));
    bob.transport->sendReceipt({ImReceiptKind::Read, "m-1", "alice", "bob", 0});
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.receipts().size() == 2; }));
    auto receipts = alice.delegate.receipts();
    EXPECT_EQ(receipts[0].kind, ImReceiptKind::Delivered);
    EXPECT_EQ(receipts[1].kind, ImReceiptKind::Read);
    for (const ImReceipt& receipt : receipts) {
        EXPECT_EQ(receipt.messageId, "m-1");
        EXPECT_EQ(receipt.from, "bob");
    }
}

TEST_F(XmppTransportThreadTest, LogInErrorsAreClear)
{
    XmppParty alice(server.host());
    // `value_or(ImError{})` turns a success into a default error. The sent-outcome table below
    // treats that default as code 0, for example `{"good", 0}`.
    EXPECT_EQ(alice.login("alice", "wrong").value_or(ImError{}).code, ImError::InvalidCredentials);
    EXPECT_EQ(alice.login("nobody", "secret").value_or(ImError{}).code, ImError::InvalidCredentials);
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    // A second login on a party that is already logged in is refused rather than starting a new
    // session.
    EXPECT_EQ(alice.login("alice", "secret").value_or(ImError{}).code, ImError::AlreadyLoggedIn);

    // Once the server is stopped, a fresh party's login reports the server as unreachable rather
    // than as bad credentials.
    server.stop();
    XmppParty bob(server.host());
    EXPECT_EQ(bob.login("bob", "secret").value_or(ImError{}).code, ImError::ServerUnreachable);
}

TEST_F(XmppTransportThreadTest, ForbiddenWordsAndRefusalsOfTheNextMessageFailWithTheirCodeAndReachNobody)
{
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);

    alice.transport->send(textMessage("bad", "bob", "this has a ForbiddenWord in it"));
    alice.transport->send(textMessage("good", "bob", "this is fine"));
    // Waits for two outcomes on alice's side but only one arrival for bob, because the
    // forbidden-word message must reach nobody.
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 2 && bob.delegate.received().size() == 1; }));

    // Refusals wait for the account's next message only: a read marker passes, the next text is
    // refused, the one after goes through.
    ASSERT_EQ(server.refuseNextMessage("alice", 4321), std::nullopt);
    // This read marker is sent while a refusal is pending for alice, and it still goes through.
    // The refusal therefore waits for a message, not for just any stanza. The check is at the end
    // of the test.
    alice.transport->sendReceipt({ImReceiptKind::Read, "good", "bob", "alice", 0});
    alice.transport->send(textMessage("refused", "bob", "hello"));
    // Bob's refusal is given the forbidden-words code. This shows that a refusal reports whichever
    // code it was set up with.
    ASSERT_EQ(server.refuseNextMessage("bob", ImError::ForbiddenWords), std::nullopt);
    bob.transport->send(textMessage("bob-refused", "alice", "hello"));
    alice.transport->send(textMessage("after", "bob", "hello again"));
    // Alice must have four outcomes (bad, good, refused, after), bob two arrivals (good, after),
    // and bob one outcome (his refused message).
    ASSERT_TRUE(waitForServer([&] {
        return alice.delegate.sent().size() == 4 && bob.delegate.received().size() == 2 && bob.delegate.sent().size() == 1;
    }));
    auto sent = alice.delegate.sent();
    std::vector<std::pair<std::string, int>> outcomes;
    for (const auto& outcome : sent)
        outcomes.emplace_back(outcome.id, outcome.error.value_or(ImError{}).code);
    EXPECT_EQ(outcomes, (std::vector<std::pair<std::string, int>>{
                            {"bad", ImError::ForbiddenWords}, {"good", 0}, {"refused", 4321}, {"after", 0}}));
    EXPECT_EQ(bob.delegate.sent()[0].error.value_or(ImError{}).code, ImError::ForbiddenWords);
    EXPECT_EQ(bob.delegate.received()[0]->id(), "good");
    EXPECT_EQ(bob.delegate.received()[1]->id(), "after");
    // Bob's only receipt is the read marker alice sent while her refusal was pending.
    ASSERT_TRUE(waitForServer([&] { return !bob.delegate.receipts().empty(); }));
    EXPECT_EQ(bob.delegate.receipts()[0].kind, ImReceiptKind::Read) << "the read marker went through";
}

TEST_F(XmppTransportThreadTest, MessagesKeptWhileLoggedOutArriveAsOneOfflineBatchInOrder)
{
    XmppParty alice(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    // All three are sent before bob has ever logged in, so the server can only keep them for him.
    for (int i = 0; i < 3; ++i)
        alice.transport->send(textMessage("o-" + std::to_string(i), "bob", "while away " + std::to_string(i)));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 3; }));

    XmppParty bob(server.host());
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    // Bob must get all three in one offline batch, in the order they were sent, and none through
    // the live path.
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.offline().size() == 3; }));
    EXPECT_EQ(bob.delegate.batches(), 1);
    EXPECT_TRUE(bob.delegate.received().empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bob.delegate.offline()[size_t(i)]->id(), "o-" + std::to_string(i));
}

TEST_F(XmppTransportThreadTest, ServerKilledMidChatResendsPendingOnceAfterItIsBack)
{
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    alice.transport->send(textMessage("before", "bob", "before"));
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() == 1; }));

    // `kill` ends the server abruptly, without closing the streams. The two sends after it stay
    // pending until it is back.
    server.kill();
    alice.transport->send(textMessage("during-1", "bob", "during 1"));
    alice.transport->send(textMessage("during-2", "bob", "during 2"));
    ASSERT_EQ(server.start(), std::nullopt);

    // Both parties reconnect with a back-off of up to 5 s while the restarted server comes up; on a
    // loaded machine that has taken close to 30 s.
    ASSERT_TRUE(spinUntil([&] { return alice.delegate.sent().size() == 3; }, std::chrono::seconds(90)));
    // Bob may get the messages live or as an offline batch, depending on when he reconnects. Both
    // lists are therefore added together, and the ids are sorted before comparing.
    ASSERT_TRUE(spinUntil([&] { return bob.delegate.received().size() + bob.delegate.offline().size() >= 3; },
                          std::chrono::seconds(90)));
    std::vector<std::string> ids;
    for (const auto& message : bob.delegate.received())
        ids.push_back(message->id());
    for (const auto& message : bob.delegate.offline())
        ids.push_back(message->id());
    std::sort(ids.begin(), ids.end());
    // An exact match of three sorted ids shows that each message reached bob once: a resend that
    // went through twice would leave a duplicate.
    EXPECT_EQ(ids, (std::vector<std::string>{"before", "during-1", "during-2"}));
    for (const auto& sent : alice.delegate.sent())
        EXPECT_EQ(sent.error, std::nullopt) << sent.id;
}

TEST_F(XmppTransportThreadTest, MessagesWaitingForAServerGoneTooLongFailAndARetryDeliversThemOnce)
{
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    // Only this bound is shortened. The other bounds keep the defaults checked in the last test.
    alice.transport->setTimeBounds({.longestUnacknowledged = std::chrono::milliseconds(300)});

    server.kill();
    alice.transport->send(textMessage("while-gone", "bob", "还在吗"));
    // With the server gone, the pending send fails as unreachable once its 300 ms bound runs out.
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 1; }));
    ASSERT_TRUE(alice.delegate.sent()[0].error);
    EXPECT_EQ(alice.delegate.sent()[0].error->code, ImError::ServerUnreachable);
    alice.transport->send(textMessage("later", "bob", "still gone"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 2; }));
    EXPECT_TRUE(alice.delegate.sent()[1].error) << "a send while the server is gone fails at once";

    ASSERT_EQ(server.start(), std::nullopt);
    // Waits for a second session, the one built after the restart, before retrying.
    ASSERT_TRUE(spinUntil([&] { return alice.delegate.sessions() == 2; }, std::chrono::seconds(90)));
    // The retry reuses the failed message's id and text. The first attempt never reached bob, so
    // exactly one copy is expected at bob.
    alice.transport->send(textMessage("while-gone", "bob", "还在吗"));  // the retry
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 3; }));
    EXPECT_EQ(alice.delegate.sent()[2].error, std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() + bob.delegate.offline().size() == 1; }));
}

TEST_F(XmppTransportThreadTest, LogInOnAnotherDeviceEndsThisSessionAndItsPendingSends)
{
    XmppParty phone(server.host());
    ASSERT_EQ(phone.login("alice", "secret"), std::nullopt);
    XmppParty otherPhone(server.host());
    ASSERT_EQ(otherPhone.login("alice", "secret"), std::nullopt);

    // Logging the same account in elsewhere ends the first session and names the reason.
    ASSERT_TRUE(waitForServer([&] { return !phone.delegate.sessionEnds().empty(); }));
    EXPECT_EQ(phone.delegate.sessionEnds()[0], ImTransportDelegate::SessionEnd::LoggedInElsewhere);
    // A send after the session has ended fails with not-logged-in instead of waiting for a
    // reconnect.
    phone.transport->send(textMessage("late", "bob", "after the end"));
    ASSERT_TRUE(waitForServer([&] { return !phone.delegate.sent().empty(); }));
    EXPECT_EQ(phone.delegate.sent()[0].error.value_or(ImError{}).code, ImError::NotLoggedIn);
    // The newer session is untouched.
    EXPECT_TRUE(otherPhone.delegate.sessionEnds().empty());
}

TEST_F(XmppTransportThreadTest, MessageTheServerClosesTheStreamOverFailsAfterAFewTriesAndTheOthersStillGo)
{
    XmppParty alice(server.host());
    XmppParty bob(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);

    // Larger than the most Prosody takes in one stanza: it closes the stream with a policy violation.
    alice.transport->send(textMessage("before", "bob", "before"));
    // A 400 KiB body is more than Prosody accepts in one stanza. Per the test name, this send
    // fails after a few tries, while the messages before and after it are still delivered.
    alice.transport->send(textMessage("huge", "bob", std::string(400 * 1024, 'x')));
    alice.transport->send(textMessage("after", "bob", "after"));

    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 3 && bob.delegate.received().size() == 2; }));
    std::map<std::string, int> outcomes;
    for (const auto& sent : alice.delegate.sent())
        outcomes[sent.id] = sent.error.value_or(ImError{}).code;
    // A map is used here, not a list, because outcomes keyed by id ignore the order in which they
    // were reported.
    EXPECT_EQ(outcomes, (std::map<std::string, int>{{"before", 0}, {"huge", ImError::SendRefused}, {"after", 0}}));
    EXPECT_EQ(bob.delegate.received()[0]->id(), "before");
    EXPECT_EQ(bob.delegate.received()[1]->id(), "after");

    // The session itself lives on.
    alice.transport->send(textMessage("later", "bob", "later"));
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() == 3; }));
    EXPECT_EQ(alice.delegate.sent().back().error, std::nullopt);
}

// A message carries its id as an origin-id, for any receiver to tell a resend from a message. An error
// with a message's id counts only from the account it went to (or that account's server), also after
// the server took it; a stranger who learnt the id changes nothing.
TEST_F(XmppTransportThreadTest, AMessageErrorCountsOnlyFromTheRecipientEvenAfterTheAcknowledgement)
{
    // Alice runs the app's transport; bob and carol are raw clients, so they can write error
    // stanzas that the transport itself never would.
    XmppParty alice(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    XmppRawClient bob(server.port(), "bob@localhost/plain", "secret");
    XmppRawClient carol(server.port(), "carol@localhost/plain", "secret");
    ASSERT_TRUE(bob.waitForConnection());
    ASSERT_TRUE(carol.waitForConnection());
    // Bob announces presence and waits to see it echoed, so that he is online when alice's message
    // comes.
    bob.send("<presence/>");
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("<presence"); }));

    alice.transport->send(textMessage("m1", "bob", "请确认"));
    ASSERT_TRUE(bob.runUntil([&] { return bob.received("请确认"); }));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 1; }));
    EXPECT_EQ(alice.delegate.sent()[0].error, std::nullopt);
    std::vector<std::string> copies = bob.stanzasWith("请确认");
    ASSERT_EQ(copies.size(), 1u);
    // The one copy bob receives must carry an origin-id. The id lives in the `urn:xmpp:sid:0`
    // namespace.
    EXPECT_NE(copies[0].find("urn:xmpp:sid:0"), std::string::npos) << copies[0];

    // Builds an error stanza that reuses a message id and is addressed to the app's bound resource
    // "corvel".
    auto bounce = [](const std::string& id, const char* condition) {
        return "<message type='error' id='" + id + "' to='alice@localhost/corvel'><error type='modify'><" + condition +
               " xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>";
    };
    carol.send(bounce("m1", "policy-violation"));
    // Carol writes this chat right after the bounce on the same stream. Once alice has it, carol's
    // bounce has already been handled.
    carol.send("<message type='chat' id='c1' to='alice@localhost/corvel'><body>after the bounce</body></message>");
    ASSERT_TRUE(waitForServer([&] {
        carol.pump();
        return alice.delegate.received().size() == 1;
    }));
    // Carol's bounce leaves the outcome list unchanged, even though it names m1.
    EXPECT_EQ(alice.delegate.sent().size(), 1u) << "a stranger's bounce changes nothing";

    // The bounce from the real recipient arrives after m1 was already reported as sent, and it
    // still yields a second, refused outcome.
    bob.send(bounce("m1", "not-acceptable"));
    ASSERT_TRUE(waitForServer([&] {
        bob.pump();
        return alice.delegate.sent().size() == 2;
    }));
    EXPECT_EQ(alice.delegate.sent()[1].error.value_or(ImError{}).code, ImError::SendRefused);
}

// A peer or server may write a stamp with an offset or a fraction of a second; one that does not
// read as a whole date and time counts as the message's arrival.
TEST_F(XmppTransportThreadTest, DelayStampsAreReadWithTheirOffsetAndFraction)
{
    XmppParty bob(server.host());
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    XmppRawClient alice(server.port(), "alice@localhost/plain", "secret");
    ASSERT_TRUE(alice.waitForConnection());

    // A sentinel marking rows whose stamp must be ignored in favour of the arrival time.
    constexpr int64_t kArrival = -1;
    // Offsets are subtracted from the wall time. The +08:00 row lies 28,800,000 ms before the Z
    // row, and the -05:30 row lies 19,800,000 ms after it. Fractions are cut to milliseconds, so
    // .123456 gives 123 and .5 gives 500. The leap day reads only in a leap year, and hour 24 is
    // refused. Stamps without a zone, with a space separator, with a one-digit offset, with an
    // empty fraction or with trailing text all fall back to arrival.
    const std::vector<std::pair<std::string, int64_t>> stamps = {
        {"2026-12-01T08:00:00Z", 1796112000000},
        {"2026-12-01T08:00:00+08:00", 1796083200000},
        {"2026-12-01T08:00:00-05:30", 1796131800000},
        {"2026-12-01T08:00:00.5Z", 1796112000500},
        {"2026-12-01T08:00:00.123456+08:00", 1796083200123},
        {"2028-02-29T23:59:59Z", 1835481599000},
        {"2026-12-01T08:00:00", kArrival},
        {"2026-12-01 08:00:00Z", kArrival},
        {"2026-12-01T08:00:00+8:00", kArrival},
        {"2026-12-01T08:00:00.Z", kArrival},
        {"2026-12-01T08:00:00Z and more", kArrival},
        {"2026-02-29T08:00:00Z", kArrival},
        {"2026-12-01T24:00:00Z", kArrival},
        {"20261201T08:00:00", kArrival},
        {"yesterday", kArrival},
        {"", kArrival},
    };
    // The app rounds arrival to the nearest millisecond: the window is taken outward.
    int64_t before = int64_t(std::floor(Clock::now() * 1000));
    // Each id carries its row index, so results can be matched back to the table whatever order
    // they arrive in.
    for (size_t i = 0; i < stamps.size(); ++i) {
        alice.send("<message to='bob@localhost' type='chat' id='stamp-" + std::to_string(i) + "'><body>stamped</body>" +
                   "<delay xmlns='urn:xmpp:delay' stamp='" + stamps[i].first + "'/></message>");
    }
    // The raw client must be pumped while waiting, so that its queued stanzas actually go out.
    ASSERT_TRUE(waitForServer([&] {
        alice.pump();
        return bob.delegate.received().size() == stamps.size();
    }));
    // Taking the ceiling here and the floor before sending widens the window, so a rounded arrival
    // time can never fall just outside it.
    int64_t after = int64_t(std::ceil(Clock::now() * 1000));
    for (const auto& message : bob.delegate.received()) {
        size_t row = std::stoul(message->id().substr(std::string("stamp-").size()));
        SCOPED_TRACE(stamps[row].first);
        if (stamps[row].second == kArrival) {
            EXPECT_GE(message->timestampMs(), before);
            EXPECT_LE(message->timestampMs(), after);
        } else {
            EXPECT_EQ(message->timestampMs(), stamps[row].second);
        }
    }
}

// A server that hangs up while a stanza is being written fails that write: the program goes on.
TEST(XmppTransportBrokenPipeTest, AWriteToAServerThatHungUpFailsInsteadOfEndingTheProgram)
{
    // The transport is only constructed, never connected. The test expects its construction alone
    // to turn a write to a closed peer into an EPIPE failure. By default such a write raises
    // SIGPIPE, which ends the process.
    XmppTransport transport("127.0.0.1:1", "localhost");
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    close(ends[1]);
    // Cleared so the check below reads this call's error and nothing left over.
    errno = 0;
    // Flags are 0, with no `MSG_NOSIGNAL`, so the write goes down the default signal path.
    EXPECT_EQ(send(ends[0], "<message/>", 10, 0), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[0]);
}

// The app's bounds (the tests shorten them): a ping after a quiet minute, an ack request for a
// message waiting half a minute, half a minute for an answer, two minutes for a message.
TEST(XmppTransportTimeBoundsTest, TheAppWaitsAMinuteBeforeAPingHalfAMinuteForAnAnswerAndTwoForAMessage)
{
    // A default-constructed `TimeBounds` holds the app's real values. Tests shorten individual
    // fields with designated initializers.
    XmppTransport::TimeBounds bounds;
    EXPECT_EQ(bounds.quietBeforePing, std::chrono::seconds(60));
    EXPECT_EQ(bounds.ackWaitBeforeRequest, std::chrono::seconds(30));
    EXPECT_EQ(bounds.answerWait, std::chrono::seconds(30));
    EXPECT_EQ(bounds.longestUnacknowledged, std::chrono::seconds(120));
}
