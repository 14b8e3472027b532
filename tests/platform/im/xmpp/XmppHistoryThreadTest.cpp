// History against a real Prosody: what the app catches up from the server's archive after a restart
// and after being away, and a burst that once held up the archive.

#include "platform/foundation/Clock.h"
#include "platform/foundation/DataFolder.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"

#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/XmppApp.h"
#include "support/XmppParty.h"
#include "support/XmppRawClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sqlite3.h>

namespace {

std::shared_ptr<ImMessage> textMessage(const std::string& id, const std::string& to, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(to, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    message->setId(id);
    return message;
}

class XmppHistoryThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* account : {"alice", "bob"})
            ASSERT_EQ(server.createAccount(account, "secret"), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt);
        aliceParty.emplace(server.host());
        ASSERT_EQ(alice().login("alice", "secret"), std::nullopt);
    }

    // Alice sends and waits for the server to take each message.
    void aliceSends(const std::vector<std::string>& ids)
    {
        for (const std::string& id : ids)
            alice().transport->send(textMessage(id, "bob", "text of " + id));
        ASSERT_TRUE(waitForServer([&] { return alice().delegate.tookAll(ids); }));
    }

    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
    std::optional<XmppParty> aliceParty;  // once the server has its port
    XmppParty& alice() { return *aliceParty; }
};

// Bob's app, started on the data folder of the test: its history lives there across restarts.
struct BobsApp : XmppApp {
    explicit BobsApp(const std::string& host) : XmppApp(host, "bob") {}
    std::vector<std::string> historyWithAlice() { return historyWith("alice"); }
};

// Runs `sql` on bob's history on disk, beside the app's own connection.
void changeBobsHistory(const char* sql)
{
    std::string path = DataFolder::path() + "/im/bob/history.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace

TEST_F(XmppHistoryThreadTest, AfterARestartTheAppShowsWhatCameWhileItWasDownOnce)
{
    {
        BobsApp app(server.host());
        aliceSends({"m1"});
        ASSERT_TRUE(waitForServer([&] { return app.listener->live.size() == 1; }));
    }
    aliceSends({"m2", "m3"});
    {
        BobsApp app(server.host());
        ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 1; }));
        EXPECT_EQ(app.listener->batches[0], (std::vector<std::string>{"m2", "m3"}));
        EXPECT_EQ(app.historyWithAlice(), (std::vector<std::string>{"m1", "m2", "m3"}));
    }
    // The archive still holds m1 to m3 within its margin: the next start shows only what is new.
    aliceSends({"m4"});
    BobsApp app(server.host());
    ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 1; }));
    EXPECT_EQ(app.listener->batches[0], (std::vector<std::string>{"m4"}));
    EXPECT_EQ(app.historyWithAlice(), (std::vector<std::string>{"m1", "m2", "m3", "m4"}));
    EXPECT_TRUE(app.listener->live.empty());
}

TEST_F(XmppHistoryThreadTest, AwayDevicesCatchUpFromTheArchiveSinceWhatTheyHold)
{
    {
        XmppParty bob(server.host());
        ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
        aliceSends({"seen-live"});
        ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() == 1; }));
        bob.logout();
    }
    aliceSends({"while-away"});

    // A device that holds nothing gets the archive's messages, which offline storage no longer has,
    // with what offline storage kept: in order, each once.
    XmppParty newDevice(server.host());
    ASSERT_EQ(newDevice.login("bob", "secret"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return newDevice.delegate.batches() == 1; }));
    EXPECT_EQ(idsOf(newDevice.delegate.offline()), (std::vector<std::string>{"seen-live", "while-away"}));
    newDevice.logout();

    // One whose history is newer than all of that asks the archive for nothing older: only what
    // offline storage kept arrives.
    aliceSends({"later"});
    XmppParty upToDate(server.host());
    upToDate.delegate.setNewestHeld(int64_t(Clock::now() * 1000) + 60 * 60 * 1000);
    ASSERT_EQ(upToDate.login("bob", "secret"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return upToDate.delegate.batches() == 1; }));
    EXPECT_EQ(idsOf(upToDate.delegate.offline()), (std::vector<std::string>{"later"}));
}

TEST_F(XmppHistoryThreadTest, ABurstOfAThousandKeepsTheArchiveAndTheTrafficGoing)
{
    XmppParty bob(server.host());
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    std::vector<std::string> burst;
    for (int i = 0; i < 1000; ++i)
        burst.push_back("burst-" + std::to_string(i));
    aliceSends(burst);
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() == burst.size(); }));
    EXPECT_EQ(idsOf(bob.delegate.received()), burst);

    bob.transport->send(textMessage("reply", "alice", "all here"));
    ASSERT_TRUE(waitForServer([&] { return alice().delegate.received().size() == 1; }));
    EXPECT_EQ(alice().delegate.received()[0]->id(), "reply");

    // A new device catches up on the archive's newest thousand, in order, bob's own reply among
    // them: the two oldest of the burst stay on the server.
    aliceSends({"after-burst"});
    bob.logout();
    XmppParty newDevice(server.host());
    ASSERT_EQ(newDevice.login("bob", "secret"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return newDevice.delegate.batches() == 1; }));
    std::vector<std::string> newest(burst.begin() + 2, burst.end());
    newest.push_back("reply");
    newest.push_back("after-burst");
    EXPECT_EQ(idsOf(newDevice.delegate.offline()), newest);
}

TEST_F(XmppHistoryThreadTest, APeersFutureDateCountsAsTheArrivalAndDoesNotEmptyTheCatchUpAfterACrash)
{
    auto future = textMessage("from-2100", "bob", "来自 2100 年");
    future->setTimestampMs(4'102'444'800'000);
    {
        BobsApp app(server.host());
        alice().transport->send(future);
        ASSERT_TRUE(waitForServer([&] { return app.listener->live.size() == 1; }));
        auto kept = app.client.chatService().openConversation("alice", ImChat::Single)->lastMessage();
        ASSERT_TRUE(kept);
        EXPECT_LE(kept->timestampMs(), int64_t(Clock::now() * 1000) + 60'000);
        app.crash();
    }
    std::vector<std::string> flood;
    for (int i = 0; i < 60; ++i)
        flood.push_back("flood-" + std::to_string(i));
    aliceSends(flood);

    BobsApp app(server.host());
    ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 1; }));
    EXPECT_EQ(app.listener->batches[0], flood);
    std::vector<std::string> all{"from-2100"};
    all.insert(all.end(), flood.begin(), flood.end());
    EXPECT_EQ(app.historyWithAlice(), all);
}

// ejabberd's store loses what it took last when it is killed, so the reconnection is tried here.
TEST_F(XmppHistoryThreadTest, AReconnectionCatchesUpAfterItsPositionWithoutTheDeletedMessages)
{
    aliceSends({"old"});
    BobsApp app(server.host());
    ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 1; }));
    ASSERT_TRUE(waitForServer([&] { return !app.archivePosition().empty(); }));
    std::string position = app.archivePosition();
    // What comes live lies after the position, until the next catch-up.
    aliceSends({"a", "b"});
    ASSERT_TRUE(waitForServer([&] { return app.listener->live.size() == 2; }));
    ASSERT_TRUE(app.client.chatService().openConversation("alice", ImChat::Single)->deleteMessage("a"));

    server.kill();
    ASSERT_EQ(server.start(), std::nullopt);
    // The catch-up after the reconnection reads a and b again and moves the position past them.
    ASSERT_TRUE(spinUntil([&] { return app.archivePosition() != position; }, std::chrono::seconds(90)));
    EXPECT_EQ(app.historyWithAlice(), (std::vector<std::string>{"old", "b"}));
    EXPECT_EQ(app.listener->batches.size(), 1u) << "nothing new came";
}

TEST_F(XmppHistoryThreadTest, ACatchUpOfMoreThanAThousandComesInRoundsAndMissesNone)
{
    aliceSends({"old"});
    {
        BobsApp app(server.host());
        ASSERT_TRUE(waitForServer([&] { return !app.archivePosition().empty(); }));
    }
    // Another device of bob's takes the flood live: offline storage keeps none of it, the archive
    // all of it.
    std::vector<std::string> flood;
    for (int i = 0; i < 1100; ++i)
        flood.push_back("flood-" + std::to_string(i));
    {
        XmppParty otherDevice(server.host());
        ASSERT_EQ(otherDevice.login("bob", "secret"), std::nullopt);
        aliceSends(flood);
        ASSERT_TRUE(waitForServer([&] { return otherDevice.delegate.received().size() == flood.size(); }));
        otherDevice.logout();
    }

    BobsApp app(server.host());
    ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 2; }));
    std::vector<std::string> all{"old"};
    all.insert(all.end(), flood.begin(), flood.end());
    std::vector<std::string> history = idsOf(app.client.chatService().openConversation("alice", ImChat::Single)->loadEarlier(
        2000, std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(history, all);
}

// A write of the history that fails (a full disk, a locked database) must not move the catch-up past
// the message: the next catch-up brings it, once, and what was stored does not show twice.
TEST_F(XmppHistoryThreadTest, AMessageTheHistoryCouldNotStoreComesWithTheNextCatchUpOnce)
{
    std::string position;
    aliceSends({"old"});
    {
        BobsApp app(server.host());
        ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 1; }));
        ASSERT_TRUE(waitForServer([&] { return !app.archivePosition().empty(); }));
        position = app.archivePosition();
    }
    aliceSends({"a", "b", "c"});
    changeBobsHistory("CREATE TRIGGER refuse_b BEFORE INSERT ON messages WHEN NEW.id = 'b' "
                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");

    BobsApp app(server.host());
    ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 1; }));
    EXPECT_EQ(app.listener->batches[0], (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(app.historyWithAlice(), (std::vector<std::string>{"old", "a", "c"}));
    EXPECT_EQ(app.archivePosition(), position);

    // The disk has room again; a reconnection catches up from the same place.
    changeBobsHistory("DROP TRIGGER refuse_b;");
    server.kill();
    ASSERT_EQ(server.start(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return app.listener->batches.size() == 2; }, std::chrono::seconds(90)));
    EXPECT_TRUE(waitForServer([&] { return app.archivePosition() != position; }));
    EXPECT_EQ(app.listener->batches[1], (std::vector<std::string>{"b"}));
    // Stamped within the same second, b sorts among a and c by its arrival.
    std::vector<std::string> history = app.historyWithAlice();
    std::sort(history.begin(), history.end());
    EXPECT_EQ(history, (std::vector<std::string>{"a", "b", "c", "old"}));
    EXPECT_TRUE(app.listener->live.empty());
}

// The archive keeps both sides of a chat: a history begun anew after damage takes back the user's
// own words with the rest, and one that holds them keeps each once.
TEST_F(XmppHistoryThreadTest, AHistoryBegunAnewTakesBackTheUsersOwnMessagesOnce)
{
    {
        BobsApp app(server.host());
        aliceSends({"q1"});
        ASSERT_TRUE(waitForServer([&] { return app.listener->live.size() == 1; }));
        app.client.chatService().sendAsync(textMessage("r1", "alice", "在的"));
        ASSERT_TRUE(waitForServer([&] { return alice().delegate.received().size() == 1; }));
    }
    {
        BobsApp app(server.host());
        EXPECT_EQ(app.historyWithAlice(), (std::vector<std::string>{"q1", "r1"}));
    }

    std::string path = DataFolder::path() + "/im/bob/history.sqlite";
    {
        std::fstream damage(path, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(100);
        damage.write("not a database page", 19);
    }
    BobsApp app(server.host());
    ASSERT_TRUE(waitForServer([&] { return app.listener->batches.size() == 1; }));
    EXPECT_EQ(app.listener->batches[0], (std::vector<std::string>{"q1", "r1"}));
    auto conversation = app.client.chatService().openConversation("alice", ImChat::Single);
    auto messages = conversation->loadEarlier(100, std::numeric_limits<int64_t>::max());
    ASSERT_EQ(idsOf(messages), (std::vector<std::string>{"q1", "r1"}));
    EXPECT_EQ(messages[1]->sender(), "bob");
    EXPECT_EQ(messages[1]->receiver(), "alice");
    EXPECT_TRUE(messages[1]->readLocally()) << "the user's own words are no unread message";
    EXPECT_EQ(conversation->unreadCount(), 1);
}

// Damage that opening does not see (in the pages of the newest messages) shows when the app reads
// the history: it is set aside then, and the archive fills the new one while the app runs, so the
// chat shows its newest messages again after that one start.
TEST_F(XmppHistoryThreadTest, AHistoryDamagedWhereOnlyReadingFindsItIsFilledAgainFromTheArchive)
{
    std::vector<std::string> sent;
    for (int n = 0; n < 508; ++n)
        sent.push_back("m" + std::to_string(n));
    {
        BobsApp app(server.host());
        aliceSends(sent);
        ASSERT_TRUE(waitForServer([&] { return app.listener->live.size() == sent.size(); }));
    }
    {
        BobsApp app(server.host());  // its catch-up keeps where the archive ends
        ASSERT_TRUE(waitForServer([&] { return !app.archivePosition().empty(); }));
    }
    // Its last page, which holds the newest messages, overwritten.
    std::string path = DataFolder::path() + "/im/bob/history.sqlite";
    {
        std::fstream damage(path, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(std::streamoff(std::filesystem::file_size(path) - 4096));
        damage.write(std::string(4096, '\xa5').data(), 4096);
    }

    BobsApp app(server.host());
    std::vector<std::string> shown;
    ASSERT_TRUE(waitForServer([&] {
        shown = app.historyWithAlice();
        return !shown.empty() && shown.back() == sent.back();
    })) << shown.size() << " messages shown";
    EXPECT_EQ(shown, std::vector<std::string>(sent.end() - 100, sent.end())) << "each once, in order";
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder::path() + "/im/bob"))
        setAside = setAside || entry.path().filename().string().starts_with("history.sqlite.unreadable-");
    EXPECT_TRUE(setAside);
}

// A log-out is over once the server has ended the session: a message sent to the account right
// after it waits for the next log-in, and does not go to the connection on its way out.
TEST_F(XmppHistoryThreadTest, AMessageSentRightAfterALogOutWaitsForTheNextLogIn)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        XmppParty leaving(server.host());
        ASSERT_EQ(leaving.login("bob", "secret"), std::nullopt);
        leaving.logout();
        std::string id = "after-logout-" + std::to_string(round);
        aliceSends({id});

        // A device whose history is newer than everything asks the archive for nothing: the
        // message can only come from what the server kept for the account.
        XmppParty next(server.host());
        next.delegate.setNewestHeld(int64_t(Clock::now() * 1000) + 60 * 60 * 1000);
        ASSERT_EQ(next.login("bob", "secret"), std::nullopt);
        ASSERT_TRUE(waitForServer([&] { return next.delegate.batches() == 1; }));
        EXPECT_EQ(idsOf(next.delegate.offline()), (std::vector<std::string>{id}));
        EXPECT_TRUE(leaving.delegate.received().empty());
        next.logout();
    }
}

// A plain client's messages carry no time of their own: those the app took live are stamped as they
// came, those it recovers from the archive with the server's stamp, which Prosody writes to the
// second. Cut by a crash in the middle of a flood, the history still shows them in the order sent.
TEST_F(XmppHistoryThreadTest, AFloodCutByACrashKeepsTheOrderSentAfterTheRestart)
{
    XmppRawClient alicePlain(server.port(), "alice@localhost/plain", "secret");
    ASSERT_TRUE(alicePlain.waitForConnection());
    std::vector<std::string> flood;
    for (int i = 0; i < 2000; ++i)
        flood.push_back("flood-" + std::to_string(i));
    {
        BobsApp app(server.host());
        for (const std::string& id : flood)
            alicePlain.send("<message to='bob@localhost' type='chat' id='" + id + "'><body>" + id + "</body></message>");
        ASSERT_TRUE(waitForServer([&] {
            alicePlain.pump();
            return app.listener->live.size() >= 700;
        }));
        app.crash();
    }
    // The server answers in order: once the ping is answered, the flood is in the archive.
    alicePlain.send("<iq type='get' id='flood-end' to='localhost'><ping xmlns='urn:xmpp:ping'/></iq>");
    ASSERT_TRUE(alicePlain.runUntil([&] { return alicePlain.received("flood-end"); }));

    BobsApp app(server.host());
    auto history = [&] {
        return idsOf(app.client.chatService().openConversation("alice", ImChat::Single)->loadEarlier(
            3000, std::numeric_limits<int64_t>::max()));
    };
    ASSERT_TRUE(waitForServer([&] { return history().size() >= flood.size(); }));
    EXPECT_EQ(history(), flood);
}
