#pragma once

// The app's chat service on a real Prosody where anyone may write to the traveller: the traveller's
// app (an ImClient over an XmppTransport, through a relay that can hold what the app sends), and
// two plain clients that say what the app's transport never says, the concierge (the app's
// contact) and a stranger account. Nobody is logged into the app until the test says so.

#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"

#include "support/HeldLink.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"
#include "support/XmppRawClient.h"

#include <gtest/gtest.h>

#include <limits>

// What the app's listener heard, on the main thread.
struct HeardByApp : ImChatListener {
    void onMessageReceived(const std::shared_ptr<ImMessage>& message) override { ids.push_back(message->id()); }
    void onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages) override
    {
        for (const auto& message : messages)
            ids.push_back(message->id());
    }
    void onReadReceipt(const ImReceipt& receipt) override { read.push_back(receipt.from + " " + receipt.messageId); }
    void onDeliveryReceipt(const ImReceipt& receipt) override { delivered.push_back(receipt.from + " " + receipt.messageId); }
    bool heard(const std::string& id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

    std::vector<std::string> ids;
    std::vector<std::string> read;
    std::vector<std::string> delivered;
};

class XmppStrangerFixture : public ::testing::Test {
protected:
    static inline const std::string kConcierge = ProsodyServer::kConciergeAccount;
    // The app's full address, which every answer and message to it names.
    static inline const std::string kApp = "traveller@localhost/corvel";
    static constexpr int64_t kNewest = std::numeric_limits<int64_t>::max();

    void SetUp() override
    {
        for (const std::string& account : {std::string("traveller"), kConcierge, std::string("stranger")})
            ASSERT_EQ(server.createAccount(account, "secret"), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt);
        // Logged in before the app: libstrophe's log-in is not safe on two threads at once.
        concierge.emplace(server.port(), kConcierge + "@localhost/desk", "secret");
        stranger.emplace(server.port(), "stranger@localhost/desk", "secret");
        ASSERT_TRUE(concierge->waitForConnection());
        ASSERT_TRUE(stranger->waitForConnection());
        for (XmppRawClient* client : {&*concierge, &*stranger})
            client->send("<presence/>");
        link.emplace(server.port());
        transport = std::make_shared<XmppTransport>(link->host(), ProsodyServer::kDomain);
        app.emplace(transport);
        service().setContacts({kConcierge});
        service().addListener(heard);
    }
    void TearDown() override
    {
        link->release();
        bool done = false;
        service().logoutAsync(false, [&](const ImError*) { done = true; });
        EXPECT_TRUE(waitForServer([&] { return done; }));
    }

    ImChatService& service() { return app->chatService(); }
    void logIn()
    {
        bool done = false;
        service().loginAsync("traveller", "secret", [&](const Value&, const ImError* error) {
            EXPECT_EQ(error, nullptr);
            done = true;
        });
        ASSERT_TRUE(waitForServer([&] { return done; }));
    }
    // Waits for `condition` with both plain clients running.
    bool waitFor(const std::function<bool()>& condition)
    {
        return waitForServer([&] {
            concierge->pump();
            stranger->pump();
            return condition();
        });
    }
    // A message the history keeps in the conversation with `peer`, by id.
    std::shared_ptr<ImMessage> stored(const std::string& peer, const std::string& id, ImChatType type = ImChat::Single)
    {
        for (const auto& message : service().openConversation(peer, type)->loadEarlier(1000, kNewest)) {
            if (message->id() == id)
                return message;
        }
        return nullptr;
    }
    // Sends `peer` a text from the app and runs `client` until it has it: whatever the app sent
    // `peer` before has reached it by then, since a server keeps one sender's order.
    void sendAfterAll(XmppRawClient& client, const std::string& peer, const std::string& text)
    {
        auto message = std::make_shared<ImMessage>(peer, std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImTextBody>(text)});
        service().sendAsync(message);
        ASSERT_TRUE(client.runUntil([&] { return client.received(text); }));
    }
    // A chat message to the app, as a plain client writes it.
    static std::string chat(const std::string& id, const std::string& inside)
    {
        return "<message type='chat' to='traveller@localhost' id='" + id + "'>" + inside + "</message>";
    }

    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
    std::optional<XmppRawClient> concierge;
    std::optional<XmppRawClient> stranger;
    std::optional<HeldLink> link;
    std::shared_ptr<XmppTransport> transport;
    std::optional<ImClient> app;
    std::shared_ptr<HeardByApp> heard = std::make_shared<HeardByApp>();
};
