#include "service/im/XmppConcierge.h"

#include "platform/im/ImTextBody.h"
#include "service/im/ProsodyServer.h"

#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <gtest/gtest.h>

TEST(XmppConciergeThreadTest, AnswersWithTheAgentsBlockAndMarksTheTravellersMessagesRead)
{
    TempDataFolder folder;
    ProsodyServer server(folder.path() + "/prosody");
    ASSERT_EQ(server.createAccount("traveller", "secret"), std::nullopt);
    ASSERT_EQ(server.createAccount(ProsodyServer::kConciergeAccount, "concierge"), std::nullopt);
    ASSERT_EQ(server.start(), std::nullopt);

    XmppConcierge concierge(server.host(), ProsodyServer::kDomain);
    ASSERT_EQ(concierge.login(ProsodyServer::kConciergeAccount, "concierge"), std::nullopt);
    concierge.setAutomaticReply("您好", {"小柯", "/agents/first.png"});
    XmppParty traveller(server.host());
    ASSERT_EQ(traveller.login("traveller", "secret"), std::nullopt);

    auto question = std::make_shared<ImMessage>(ProsodyServer::kConciergeAccount,
                                                std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>("在吗？")});
    question->setId("q-1");
    traveller.transport->send(question);

    ASSERT_TRUE(waitForServer([&] { return !traveller.delegate.received().empty() && traveller.delegate.receipts().size() == 2; }));
    auto reply = traveller.delegate.received()[0];
    EXPECT_EQ(reply->sender(), ProsodyServer::kConciergeAccount);
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextBody>(reply->firstBody())->text(), "您好");
    EXPECT_EQ(reply->extension()["weichat"]["agent"]["userNickname"].asString(), "小柯");
    EXPECT_EQ(reply->extension()["weichat"]["agent"]["avatar"].asString(), "/agents/first.png");
    std::set<ImReceiptKind> kinds;
    for (const ImReceipt& receipt : traveller.delegate.receipts()) {
        EXPECT_EQ(receipt.messageId, "q-1");
        kinds.insert(receipt.kind);
    }
    EXPECT_EQ(kinds, (std::set<ImReceiptKind>{ImReceiptKind::Delivered, ImReceiptKind::Read}));
    ASSERT_EQ(concierge.received().size(), 1u);
    EXPECT_EQ(concierge.received()[0]->id(), "q-1");
}
