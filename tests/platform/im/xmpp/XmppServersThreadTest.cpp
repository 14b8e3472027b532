// The client against each XMPP server it may meet: the local Prosody, and ejabberd, which a
// deployment that outgrows one machine runs clustered behind the same option.

#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"
#include "service/im/EjabberdServer.h"
#include "service/im/ProsodyServer.h"

#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <gtest/gtest.h>

namespace {

enum class ServerKind { Prosody, Ejabberd };

std::shared_ptr<ImMessage> textMessage(const std::string& id, const std::string& to, const std::string& text)
{
    auto message = std::make_shared<ImMessage>(to, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
    message->setId(id);
    return message;
}

class XmppServersThreadTest : public ::testing::TestWithParam<ServerKind> {
protected:
    void SetUp() override
    {
        std::string serverFolder = folder.path() + "/server";
        if (GetParam() == ServerKind::Prosody) {
            prosody.emplace(serverFolder);
            for (const char* account : {"alice", "bob"})
                ASSERT_EQ(prosody->createAccount(account, "secret"), std::nullopt);
            ASSERT_EQ(prosody->start(), std::nullopt);
            host = prosody->host();
            return;
        }
        ejabberd.emplace(serverFolder);
        for (const char* account : {"alice", "bob"})
            ASSERT_EQ(ejabberd->addAccount(account, "secret"), std::nullopt);
        ASSERT_EQ(ejabberd->start(), std::nullopt);
        host = ejabberd->host();
    }

    TempDataFolder folder;
    std::optional<ProsodyServer> prosody;
    std::optional<EjabberdServer> ejabberd;
    std::string host;
};

}  // namespace

TEST_P(XmppServersThreadTest, LogInSendReceiptAndReply)
{
    XmppParty alice(host);
    XmppParty bob(host);
    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    EXPECT_EQ(bob.login("bob", "secret").value_or(ImError{}).code, ImError::AlreadyLoggedIn);

    alice.transport->send(textMessage("q-1", "bob", "在吗？"));
    ASSERT_TRUE(waitForServer([&] { return bob.delegate.received().size() == 1 && alice.delegate.receipts().size() == 1; }));
    EXPECT_EQ(bob.delegate.received()[0]->id(), "q-1");
    EXPECT_EQ(bob.delegate.received()[0]->sender(), "alice");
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
    XmppParty bobAgain(host);
    ASSERT_EQ(bobAgain.login("bob", "secret"), std::nullopt);
    ASSERT_TRUE(waitForServer([&] { return bobAgain.delegate.batches() == 1; }));
    std::vector<std::string> ids;
    for (const auto& message : bobAgain.delegate.offline())
        ids.push_back(message->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"q-1", "q-2"})) << "the archive's q-1 and q-2, each once";
}

INSTANTIATE_TEST_SUITE_P(, XmppServersThreadTest, ::testing::Values(ServerKind::Prosody, ServerKind::Ejabberd),
                         [](const auto& info) { return info.param == ServerKind::Prosody ? "Prosody" : "Ejabberd"; });
