// History against a real Prosody: what the app catches up from the server's archive after a restart
// and after being away, and a burst that once held up the archive.

#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"

#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::shared_ptr<ImMessage> textMessage(const std::string& id, const std::string& to, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(to, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    message->setId(id);
    return message;
}

std::vector<std::string> idsOf(const std::vector<std::shared_ptr<ImMessage>>& messages)
{
    std::vector<std::string> ids;
    for (const auto& message : messages)
        ids.push_back(message->id());
    return ids;
}

// Keeps each offline batch and each message received live, on the main thread.
struct HistoryListener : ImChatListener {
    void onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages) override
    {
        batches.push_back(idsOf(messages));
    }
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override { live.push_back(message->id()); }

    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> live;
};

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
        size_t before = alice().delegate.sent().size();
        for (const std::string& id : ids)
            alice().transport->send(textMessage(id, "bob", "text of " + id));
        ASSERT_TRUE(waitForServer([&] { return alice().delegate.sent().size() == before + ids.size(); }));
    }

    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
    std::optional<XmppParty> aliceParty;  // once the server has its port
    XmppParty& alice() { return *aliceParty; }
};

// Bob's app, started on the data folder of the test: its history lives there across restarts.
struct BobsApp {
    explicit BobsApp(const std::string& host)
        : client(std::make_shared<XmppTransport>(host, ProsodyServer::kDomain)), listener(std::make_shared<HistoryListener>())
    {
        client.chatService().addListener(listener);
        bool answered = false;
        client.chatService().loginAsync("bob", "secret", [&](const Value&, const ImError* error) {
            answered = true;
            EXPECT_EQ(error, nullptr);
        });
        EXPECT_TRUE(waitForServer([&] { return answered; }));
    }
    ~BobsApp()
    {
        bool done = false;
        client.chatService().logoutAsync(false, [&](const ImError*) { done = true; });
        EXPECT_TRUE(waitForServer([&] { return done; }));
    }

    std::vector<std::string> historyWithAlice()
    {
        return idsOf(client.chatService().openConversation("alice", ImChat::Single)->loadEarlier(
            100, std::numeric_limits<int64_t>::max()));
    }

    ImClient client;
    std::shared_ptr<HistoryListener> listener;
};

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

    // A new device catches up on the archive's newest thousand, in order: bob's own reply is one of
    // them and is not shown, so the two oldest of the burst stay on the server.
    aliceSends({"after-burst"});
    bob.logout();
    XmppParty newDevice(server.host());
    ASSERT_EQ(newDevice.login("bob", "secret"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return newDevice.delegate.batches() == 1; }));
    std::vector<std::string> newest(burst.begin() + 2, burst.end());
    newest.push_back("after-burst");
    EXPECT_EQ(idsOf(newDevice.delegate.offline()), newest);
}
