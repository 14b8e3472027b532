#pragma once

// The app's messaging client over a real XMPP server in tests: an ImClient with an XmppTransport,
// logged in as `account` on the test's data folder, so that its history lives there across
// restarts. It keeps what its listener hears and logs out when it goes, unless it crashed.

#include "platform/foundation/DataFolder.h"
#include "platform/im/ImClient.h"
#include "platform/im/XmppTransport.h"
#include "service/im/ProsodyServer.h"

#include "support/XmppParty.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

inline std::vector<std::string> idsOf(const std::vector<std::shared_ptr<ImMessage>>& messages)
{
    std::vector<std::string> ids;
    for (const auto& message : messages)
        ids.push_back(message->id());
    return ids;
}

// Where the next catch-up of `account` reads the server's archive from, as its history on disk keeps it.
inline std::string archivePositionOf(const std::string& account)
{
    std::string path = DataFolder::path() + "/im/" + account + "/history.sqlite";
    sqlite3* db = nullptr;
    std::string position;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM client_state WHERE key = 'archive_position'", -1, &read, nullptr);
        if (read && sqlite3_step(read) == SQLITE_ROW)
            position = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
        sqlite3_finalize(read);
    }
    sqlite3_close(db);
    return position;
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

struct XmppApp {
    XmppApp(const std::string& host, std::string account)
        : account(std::move(account)),
          client(std::make_shared<XmppTransport>(host, ProsodyServer::kDomain)),
          listener(std::make_shared<HistoryListener>())
    {
        client.chatService().addListener(listener);
        bool answered = false;
        client.chatService().loginAsync(this->account, "secret", [&](const Value&, const ImError* error) {
            answered = true;
            EXPECT_EQ(error, nullptr);
        });
        EXPECT_TRUE(waitForServer([&] { return answered; }));
    }
    ~XmppApp()
    {
        if (crashed)
            return;
        bool done = false;
        client.chatService().logoutAsync(false, [&](const ImError*) { done = true; });
        EXPECT_TRUE(waitForServer([&] { return done; }));
    }

    // The app ends without logging out, as when it is killed.
    void crash() { crashed = true; }

    std::vector<std::string> historyWith(const std::string& peer)
    {
        return idsOf(client.chatService().openConversation(peer, ImChat::Single)->loadEarlier(
            100, std::numeric_limits<int64_t>::max()));
    }

    // Where the next catch-up reads the server's archive from, as the history on disk keeps it.
    std::string archivePosition() const { return archivePositionOf(account); }

    const std::string account;
    ImClient client;
    std::shared_ptr<HistoryListener> listener;
    bool crashed = false;
};
