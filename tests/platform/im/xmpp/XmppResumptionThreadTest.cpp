// A session that goes on across a cut, a frozen server and a crash of the app, against a real
// Prosody: every message reaches the concierge (a plain client that shows every copy) once, and the
// app shows it sent.

#include "platform/im/XmppTransport.h"
#include "platform/im/ImTextBody.h"
#include "service/im/ProsodyServer.h"

#include "support/HeldLink.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/XmppApp.h"
#include "support/XmppParty.h"
#include "support/XmppRawClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <sqlite3.h>

namespace {

std::shared_ptr<ImMessage> textMessage(const std::string& id, const std::string& to, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(to, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    message->setId(id);
    message->setSender("alice");
    return message;
}

// The user's message with `text` to bob, sent through the app's chat service; its id.
std::string say(XmppApp& app, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(
        "bob", std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    return app.client.chatService().sendAsync(message)->id();
}

// The last outcome of each send, by message id: 0 for sent, else the error's code.
std::map<std::string, int> lastOutcomes(const XmppParty& party)
{
    std::map<std::string, int> outcomes;
    for (const auto& sent : party.delegate.sent())
        outcomes[sent.id] = sent.error.value_or(ImError{}).code;
    return outcomes;
}

class XmppResumptionThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* account : {"alice", "bob"})
            ASSERT_EQ(server.createAccount(account, "secret"), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt);
        concierge.emplace(server.port(), "bob@localhost/plain", "secret");
        ASSERT_TRUE(concierge->waitForConnection());
        concierge->send("<presence/>");
        ASSERT_TRUE(concierge->runUntil([&] { return concierge->received("<presence"); }));
    }

    // The app sends `texts`, which reach the concierge while what the server sends back is lost on
    // the link (it stays lost until the test says otherwise); their ids.
    std::vector<std::string> takenUnacknowledged(HeldLink& link, XmppApp& app, const std::vector<std::string>& texts)
    {
        link.loseFromServer(true);
        std::vector<std::string> ids;
        for (const std::string& text : texts)
            ids.push_back(say(app, text));
        EXPECT_TRUE(concierge->runUntil([&] { return concierge->received(">" + texts.back() + "<"); }));
        return ids;
    }

    // Runs the concierge's client while the main loop waits for `condition`.
    bool waitWithConcierge(const std::function<bool()>& condition)
    {
        return waitForServer([&] {
            concierge->pump();
            return condition();
        });
    }

    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
    std::optional<XmppRawClient> concierge;  // bob, once the server has its port
};

}  // namespace

// The server takes each message but its acknowledgements, and what it sends the app meanwhile, are
// lost with the link: the app resumes the session, learns what the server took, sends nothing twice,
// and gets what it had not acknowledged from the server. Three cuts in a row, as on a train.
TEST_F(XmppResumptionThreadTest, CutsThatLoseTheAcknowledgementsLeaveEachMessageOnceAndSent)
{
    HeldLink link(server.port());
    XmppParty alice(link.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return alice.transport->requestsUnderWay().empty(); })) << "the catch-up is over";

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::string n = std::to_string(round);
        link.loseFromServer(true);
        alice.transport->send(textMessage("cut-" + n, "bob", "第" + n + "条"));
        concierge->send("<message to='alice@localhost' type='chat' id='back-" + n + "'><body>回" + n + "</body></message>");
        ASSERT_TRUE(concierge->runUntil([&] { return concierge->received("第" + n + "条"); }));
        link.cut();
        link.loseFromServer(false);
        ASSERT_TRUE(waitWithConcierge([&] { return alice.delegate.sent().size() == size_t(round + 1); }));
        ASSERT_TRUE(waitWithConcierge([&] { return alice.delegate.received().size() == size_t(round + 1); }));
    }
    // What was sent again would come before this, on the same stream.
    alice.transport->send(textMessage("last", "bob", "最后"));
    ASSERT_TRUE(concierge->runUntil([&] { return concierge->received("最后"); }));
    ASSERT_TRUE(waitWithConcierge([&] { return alice.delegate.sent().size() == 4; }));

    for (const char* text : {"第0条", "第1条", "第2条", "最后"})
        EXPECT_EQ(concierge->count(std::string(">") + text + "<"), 1u) << text;
    EXPECT_EQ(lastOutcomes(alice), (std::map<std::string, int>{{"cut-0", 0}, {"cut-1", 0}, {"cut-2", 0}, {"last", 0}}));
    EXPECT_EQ(alice.delegate.sent().size(), 4u);
    std::vector<std::string> back;
    for (const auto& message : alice.delegate.received())
        back.push_back(message->id());
    EXPECT_EQ(back, (std::vector<std::string>{"back-0", "back-1", "back-2"}));
    EXPECT_TRUE(alice.delegate.offline().empty());
    EXPECT_EQ(alice.delegate.sessions(), 1) << "resumed each time: no session of its own";
}

// A server that stops (SIGSTOP) holds the message unread: it fails in time, a retry sends nothing,
// and once the server goes on and the app resumes, the message the server took counts as sent.
TEST_F(XmppResumptionThreadTest, AMessageAFrozenServerTookLateIsSentOnceAndShownSent)
{
    XmppParty alice(server.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    alice.transport->setTimeBounds({.ackWaitBeforeRequest = std::chrono::milliseconds(300),
                                    .answerWait = std::chrono::seconds(1),
                                    .longestUnacknowledged = std::chrono::seconds(3)});

    server.pause();
    alice.transport->send(textMessage("frozen", "bob", "冻住了"));
    ASSERT_TRUE(waitForServer([&] { return alice.delegate.sent().size() == 1; }));
    EXPECT_EQ(alice.delegate.sent()[0].error.value_or(ImError{}).code, ImError::ServerUnreachable);
    alice.transport->send(textMessage("frozen", "bob", "冻住了"));  // the person's retry
    server.resume();

    ASSERT_TRUE(waitWithConcierge([&] { return lastOutcomes(alice)["frozen"] == 0; }));
    alice.transport->send(textMessage("after", "bob", "之后"));
    ASSERT_TRUE(waitWithConcierge([&] { return concierge->received("之后") && lastOutcomes(alice).contains("after"); }));
    EXPECT_EQ(concierge->count(">冻住了<"), 1u);
    EXPECT_EQ(lastOutcomes(alice), (std::map<std::string, int>{{"frozen", 0}, {"after", 0}}));
}

// The app is killed after the server took a message, before the acknowledgement came: after the
// restart the archive shows the server has it, so the row says sent and nothing goes twice.
TEST_F(XmppResumptionThreadTest, AMessageTheServerTookBeforeTheAppWasKilledIsSentAfterTheRestart)
{
    std::string id;
    {
        HeldLink link(server.port());
        XmppApp app(link.host(), "alice");
        link.loseFromServer(true);
        auto message = std::make_shared<ImMessage>(
            "bob", std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>("到了吗")});
        id = app.client.chatService().sendAsync(message)->id();
        ASSERT_TRUE(concierge->runUntil([&] { return concierge->received("到了吗"); }));
        app.crash();
    }
    XmppApp app(server.host(), "alice");
    auto conversation = app.client.chatService().openConversation("bob", ImChat::Single);
    ASSERT_TRUE(waitWithConcierge([&] {
        auto last = conversation->lastMessage();
        return last && last->delivery() == ImDeliveryState::Delivered;
    }));
    EXPECT_EQ(app.historyWith("bob"), std::vector<std::string>{id});
    EXPECT_EQ(concierge->count(">到了吗<"), 1u);
}

namespace {

// How many copies of the message with `text` the server's archive keeps for `account`.
int archivedCopies(const ProsodyServer& server, const std::string& account, const std::string& text)
{
    sqlite3* db = nullptr;
    int copies = -1;
    if (sqlite3_open_v2(server.archiveFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM prosodyarchive WHERE user = ? AND value LIKE ?", -1, &read, nullptr);
        std::string pattern = "%>" + text + "<%";
        sqlite3_bind_text(read, 1, account.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(read, 2, pattern.c_str(), -1, SQLITE_TRANSIENT);
        if (read && sqlite3_step(read) == SQLITE_ROW)
            copies = sqlite3_column_int(read, 0);
        sqlite3_finalize(read);
    }
    sqlite3_close(db);
    return copies;
}

// Whether the history shows each of `ids` sent.
bool allSent(XmppApp& app, const std::vector<std::string>& ids)
{
    auto messages = app.client.chatService().openConversation("bob", ImChat::Single)->loadEarlier(
        1000, std::numeric_limits<int64_t>::max());
    size_t sent = 0;
    for (const auto& message : messages)
        sent += std::count(ids.begin(), ids.end(), message->id()) && message->delivery() == ImDeliveryState::Delivered;
    return sent == ids.size();
}

}  // namespace

// The server takes three messages, their acknowledgements are lost, and it is killed and started
// again: it no longer knows the session, the app finds the three in the archive and sends none again.
// The session of its own that follows resumes after a cut without sending again what it took.
TEST_F(XmppResumptionThreadTest, ASessionAfterARestartedServerSendsNothingTwice)
{
    HeldLink link(server.port());
    XmppApp app(link.host(), "alice");
    std::vector<std::string> taken = takenUnacknowledged(link, app, {"甲", "乙", "丙"});
    server.kill();
    link.loseFromServer(false);
    ASSERT_EQ(server.start(), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return allSent(app, taken); }));
    // Back once the app is: libstrophe's log-ins must not overlap (see the transport). Whatever the
    // app sent meanwhile waits for it in offline storage.
    std::map<std::string, size_t> seenBefore;
    for (const char* text : {"甲", "乙", "丙"})
        seenBefore[text] = concierge->count(std::string(">") + text + "<");
    concierge.emplace(server.port(), "bob@localhost/plain", "secret");
    ASSERT_TRUE(concierge->waitForConnection());
    concierge->send("<presence/>");

    std::vector<std::string> fresh{say(app, "丁"), say(app, "戊"), say(app, "己")};
    ASSERT_TRUE(waitWithConcierge([&] { return allSent(app, fresh); }));
    link.cut();
    std::string last = say(app, "最后");
    ASSERT_TRUE(waitWithConcierge([&] { return allSent(app, {last}) && concierge->received(">最后<"); }));

    for (const char* text : {"甲", "乙", "丙"}) {
        EXPECT_EQ(seenBefore[text] + concierge->count(std::string(">") + text + "<"), 1u) << text;
        EXPECT_EQ(archivedCopies(server, "bob", text), 1) << text;
    }
    for (const char* text : {"丁", "戊", "己", "最后"}) {
        EXPECT_EQ(concierge->count(std::string(">") + text + "<"), 1u) << text;
        EXPECT_EQ(archivedCopies(server, "bob", text), 1) << text;
    }
}

// The connection goes while the app asks to resume: libstrophe's state is spent on that attempt, so
// the next connection has a session of its own; what the server took before is not sent again.
TEST_F(XmppResumptionThreadTest, ACutWhileResumingSendsNothingTwice)
{
    HeldLink link(server.port());
    XmppApp app(link.host(), "alice");
    std::vector<std::string> taken = takenUnacknowledged(link, app, {"一", "二", "三"});
    link.holdEach("<resume ");
    link.cut();
    link.loseFromServer(false);
    ASSERT_TRUE(waitWithConcierge([&] { return link.held().find("<resume ") != std::string::npos; }));
    link.holdEach("");
    link.cut();
    link.release();
    ASSERT_TRUE(waitWithConcierge([&] { return allSent(app, taken); }));
    std::string last = say(app, "完");
    ASSERT_TRUE(waitWithConcierge([&] { return allSent(app, {last}) && concierge->received(">完<"); }));

    for (const char* text : {"一", "二", "三", "完"}) {
        EXPECT_EQ(concierge->count(std::string(">") + text + "<"), 1u) << text;
        EXPECT_EQ(archivedCopies(server, "bob", text), 1) << text;
    }
}

// The app is started again and its log-in is held up on the way (its authentication waits on the
// link): the chat opened meanwhile shows the history on disk, and a message sent then is kept at once
// and waits. It goes once the log-in completes; when the log-in fails instead, it is kept failed, for
// a retry.
TEST_F(XmppResumptionThreadTest, AMessageSentDuringALogInIsKeptAndWaitsForIt)
{
    std::string earlier;
    {
        XmppApp app(server.host(), "alice");
        earlier = say(app, "早先");
        ASSERT_TRUE(waitWithConcierge([&] { return allSent(app, {earlier}); }));
    }
    for (bool completes : {true, false}) {
        SCOPED_TRACE(completes);
        std::string text = completes ? "登录中" : "登录失败";
        HeldLink link(server.port());
        ImClient client(std::make_shared<XmppTransport>(link.host(), ProsodyServer::kDomain));
        // The log-in that fails is held, and then cut, before it authenticates: libstrophe 0.12 loses
        // the state of an authentication cut half-way (a leak the sanitizer run would report).
        const std::string step = completes ? "<auth " : "<stream:stream";
        link.holdEach(step);
        std::optional<bool> loggedIn;
        client.chatService().loginAsync("alice", "secret", [&](const Value&, const ImError* error) { loggedIn = !error; });
        ASSERT_TRUE(waitForServer([&] { return link.held().find(step) != std::string::npos; }));

        auto conversation = client.chatService().openConversation("bob", ImChat::Single);
        auto shown = conversation->loadEarlier(10, std::numeric_limits<int64_t>::max());
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front()->id(), earlier);
        auto message = std::make_shared<ImMessage>(
            "bob", std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
        std::string id = client.chatService().sendAsync(message)->id();
        EXPECT_EQ(message->sender(), "alice");
        ASSERT_TRUE(conversation->lastMessage());
        EXPECT_EQ(conversation->lastMessage()->id(), id);
        EXPECT_EQ(conversation->lastMessage()->delivery(), ImDeliveryState::Delivering);

        if (!completes)
            link.cut();
        link.holdEach("");
        link.release();
        ASSERT_TRUE(waitWithConcierge([&] { return loggedIn.has_value(); }));
        EXPECT_EQ(*loggedIn, completes);
        auto outcome = completes ? ImDeliveryState::Delivered : ImDeliveryState::Failed;
        ASSERT_TRUE(waitWithConcierge([&] {
            auto last = conversation->lastMessage();
            return last && last->id() == id && last->delivery() == outcome &&
                   (!completes || concierge->received(">" + text + "<"));
        }));
        EXPECT_EQ(concierge->count(">" + text + "<"), completes ? 1u : 0u);
        if (completes) {
            bool done = false;
            client.chatService().logoutAsync(false, [&](const ImError*) { done = true; });
            EXPECT_TRUE(waitForServer([&] { return done; }));
        }
    }
}

namespace {

// A log-in over a ten-second round trip takes about 80 s; a loaded machine (the sanitizers' runs
// beside another suite) stretches it, and the folder's time limit leaves room for this.
constexpr std::chrono::seconds kSlowLinkBound{200};

// Logs in and waits as long as a slow link needs: the transport's own bounds decide the outcome.
std::optional<ImError> slowLogin(XmppParty& party)
{
    auto result = std::make_shared<std::optional<std::optional<ImError>>>();
    auto mutex = std::make_shared<std::mutex>();
    party.transport->login("alice", "secret", [result, mutex](std::optional<ImError> error) {
        std::lock_guard lock(*mutex);
        *result = error;
    });
    bool answered = spinUntil([&] {
        std::lock_guard lock(*mutex);
        return result->has_value();
    }, kSlowLinkBound);
    return answered ? **result : ImError{-1, "no answer"};
}

class XmppSlowLinkThreadTest : public XmppResumptionThreadTest, public ::testing::WithParamInterface<int> {};

}  // namespace

// Every answer of the server's takes the link's round trip to come: a log-in of seven round trips
// completes, since each step has its own wait, however slow the link.
TEST_P(XmppSlowLinkThreadTest, ALogInOverASlowButLiveLinkCompletes)
{
    HeldLink link(server.port());
    link.delayFromServer(std::chrono::seconds(GetParam()));
    XmppParty alice(link.host());
    ASSERT_EQ(slowLogin(alice), std::nullopt);
    alice.transport->send(textMessage("slow", "bob", "慢"));
    ASSERT_TRUE(concierge->runUntil([&] { return concierge->received("慢"); }));
    ASSERT_TRUE(spinUntil([&] { return alice.delegate.sent().size() == 1; }, std::chrono::seconds(3 * GetParam())));
    EXPECT_EQ(alice.delegate.sent()[0].error, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, XmppSlowLinkThreadTest, ::testing::Values(2, 5, 10),
                         [](const auto& info) { return std::to_string(info.param) + "s"; });

// A cut on a link with a ten-second round trip: the app gets back on, resumes, and its message goes.
TEST_F(XmppResumptionThreadTest, AfterACutOnASlowLinkTheAppGetsBackOn)
{
    HeldLink link(server.port());
    XmppParty alice(link.host());
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    link.delayFromServer(std::chrono::seconds(10));
    link.cut();
    alice.transport->send(textMessage("after-cut", "bob", "回来了"));
    ASSERT_TRUE(spinUntil([&] {
        concierge->pump();
        return alice.delegate.sent().size() == 1;
    }, kSlowLinkBound));
    EXPECT_EQ(alice.delegate.sent()[0].error, std::nullopt);
    EXPECT_EQ(concierge->count(">回来了<"), 1u);
}
