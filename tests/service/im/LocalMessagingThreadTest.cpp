/*
 * Checks that each messaging account the login page would hand over can log in over XMPP beside
 * the concierge of a started LocalMessaging. For each account, the concierge sends a greeting, the
 * traveller answers with a delivery receipt, and the concierge's deliver() then succeeds. Once the
 * LocalMessaging is destroyed, its server's port no longer listens.
 */
#include "service/im/LocalMessaging.h"
#include "service/TravellerAccounts.h"

#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <gtest/gtest.h>

namespace {

// The messaging accounts the login page hands over: those of the service's travellers.
std::vector<std::pair<std::string, std::string>> loginPageAccounts()
{
    std::vector<std::pair<std::string, std::string>> accounts;
    for (const Value& record : TravellerAccounts::records()) {
        // Records without an im_account are skipped; the pairs keep the records' order.
        if (!record["im_account"].asString().empty())
            accounts.emplace_back(record["im_account"].asString(), record["im_password"].asString());
    }
    return accounts;
}

}  // namespace

TEST(LocalMessagingThreadTest, EveryAccountTheLoginPageHandsOverLogsInBesideTheConciergeUntilItStops)
{
    TempDataFolder folder;
    // Kept outside the block so the port can still be checked after the LocalMessaging's
    // destructor has run.
    int port = 0;
    {
        LocalMessaging messaging(folder.path() + "/messaging");
        ASSERT_EQ(messaging.start(), std::nullopt);
        port = messaging.server().port();
        ASSERT_NE(messaging.concierge(), nullptr) << "logged in";

        auto accounts = loginPageAccounts();
        ASSERT_FALSE(accounts.empty());
        // Vector equality, so the static list must match in order as well as in content.
        EXPECT_EQ(accounts, LocalMessaging::travellerAccounts());
        for (const auto& [account, password] : accounts) {
            XmppParty traveller(messaging.host());
            EXPECT_EQ(traveller.login(account, password), std::nullopt) << account;
            EXPECT_EQ(messaging.concierge()->say(account, "您好"), "");
            // The traveller's app answers its contact's message with a delivery receipt.
            ASSERT_TRUE(waitForServer([&] { return traveller.delegate.received().size() == 1; })) << account;
            // The receipt carries the received message's id, from the concierge's account to this
            // traveller's.
            traveller.transport->sendReceipt({ImReceiptKind::Delivered, traveller.delegate.received()[0]->id(),
                                              ProsodyServer::kConciergeAccount, account, 0});
            // Succeeds only because of the receipt sent just above; it waits up to 60 seconds for
            // it.
            EXPECT_TRUE(messaging.concierge()->deliver(std::chrono::seconds(60))) << account;
            traveller.logout();
        }
    }
    EXPECT_FALSE(ProsodyServer::isListening(port));
}
