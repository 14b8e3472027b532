#pragma once

// A fixture for the chat screen: a fresh data folder, the traveller logged in to the scripted
// messaging server, the concierge end of the local service on it, and the screen pushed on a
// navigation controller in a visible window.

#include "chat/ChatViewTestSupport.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"

#include "chat/screen/ChatViewController.h"
#include "core/base/AppConfig.h"
#include "core/store/UserInfoModel.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ScriptedImTransport.h"
#include "platform/ui/UINavigationController.h"
#include "service/AppApiServer.h"
#include "service/ConciergeService.h"

#include <memory>
#include <string>
#include <vector>

class ChatScreenTest : public ChatViewTest {
protected:
    static inline const std::string concierge{AppConfig::conciergeAccount};
    static constexpr const char* traveller = "traveller1";
    // Messages in the fixture's history are stamped from here on: 00:10 UTC, 50 minutes before the
    // fixture's clock, on the same day.
    static constexpr int64_t firstStamp = 1'797'034'200'000;

    void SetUp() override
    {
        ChatViewTest::SetUp();
        ImClient::shared().reset();
        // As the app's launch names it: the concierge is the one contact.
        ImClient::shared().chatService().setContacts({concierge});
        ImClient::shared().chatService().loginAsync(traveller, "secret", {});
        ASSERT_TRUE(spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); }));
    }

    void TearDown() override
    {
        if (chat)
            settle();
        navigation.reset();
        window->setRootViewController(nullptr);
        chat.reset();
        RunLoop::main().runUntilIdle();
        ImClient::shared().reset();
        ChatViewTest::TearDown();
    }

    // A message of the concierge (or of the traveller) kept in the history, `seconds` after firstStamp.
    std::shared_ptr<ImMessage> stored(const std::string& text, double seconds, bool own = false)
    {
        auto message = std::make_shared<ImMessage>(own ? concierge : std::string(traveller),
                                                   std::vector<std::shared_ptr<ImMessageBody>>{
                                                       std::make_shared<ImTextBody>(text)});
        message->setId("h" + std::to_string(nextId++));
        message->setSender(own ? std::string(traveller) : concierge);
        message->setConversationId(concierge);
        message->setTimestampMs(firstStamp + int64_t(seconds * 1000));
        message->setDelivery(ImDeliveryState::Delivered);
        message->setReadAcknowledged(own);
        EXPECT_TRUE(ImClient::shared().chatService().storeMessage(message, true));
        return message;
    }

    // `count` concierge messages, `gap` seconds apart, from firstStamp on.
    void storeMany(int count, double gap)
    {
        for (int i = 0; i < count; ++i)
            stored("m" + std::to_string(i), i * gap);
    }

    // Opens the screen as the concierge button does and waits until its work has settled.
    void open(const Value& travelType = Value("行中"))
    {
        UserInfoModel sender;
        sender.setImAccount(traveller);
        chat = ChatViewController::initWithChatter(concierge, sender, travelType);
        navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(chat, false);
        settle();
    }

    // Runs the screen's queue and the main queue until neither has work left over from the other.
    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            chat->messageQueue().sync([] {});
            ScriptedImTransport::shared()->flush();
            RunLoop::main().runUntilIdle();
        }
    }

    // The rows as text: "T" for a time row, the message's text for a message row.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> result;
        for (const ChatRow& row : chat->dataSource())
            result.push_back(row.isTimeRow() ? "T" : row.model->content());
        return result;
    }

    // The receipts the traveller's device sent, by message id.
    static std::vector<std::string> acknowledged()
    {
        std::vector<std::string> ids;
        for (const ImReceipt& receipt : ScriptedImTransport::shared()->sentReceipts()) {
            if (receipt.kind == ImReceiptKind::Read)
                ids.push_back(receipt.messageId);
        }
        return ids;
    }

    // The row whose message shows `text`.
    long rowOf(const std::string& text) const
    {
        const auto& source = chat->dataSource();
        for (size_t i = 0; i < source.size(); ++i) {
            if (!source[i].isTimeRow() && source[i].model->content() == text)
                return long(i);
        }
        return -1;
    }

    AppApiServer server;
    ConciergeService service{server};
    TempDataFolder dataFolder;
    std::shared_ptr<ChatViewController> chat;
    std::shared_ptr<UINavigationController> navigation;
    int nextId = 1;
};
