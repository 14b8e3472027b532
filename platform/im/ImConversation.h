#pragma once

// One conversation of the logged-in account (a single chat with a peer, a group or a room), over
// the account's history on this device. ImChatService::openConversation gives it out.
//
// A conversation opened while nobody is logged in has no history: it answers every question with
// nothing and every change with false.
//
// Deleting messages removes their attachment files (pictures, thumbnails, voice and the copies
// beside them) from the account's attachment folder; a file elsewhere, such as a recording the user
// picked, is never touched.
//
// Ownership: shared (std::shared_ptr) by the chat service and the app; it keeps the account's
// history open while it lives. Thread: callable from any thread (the chat screen pages on a queue
// of its own).

#include "platform/im/ImMessage.h"

#include <memory>
#include <string>
#include <vector>

class ImHistoryStore;

class ImConversation {
public:
    // `filesFolder` is the account's attachment folder (empty: none, so no file is removed).
    ImConversation(std::string peer, ImChatType type, std::shared_ptr<ImHistoryStore> history, std::string filesFolder);
    ImConversation(const ImConversation&) = delete;
    ImConversation& operator=(const ImConversation&) = delete;

    const std::string& peer() const { return peer_; }  // the other account, or the group or room id
    ImChatType type() const { return type_; }

    // Reading
    // At most `count` messages strictly older than `beforeMs` (milliseconds since 1970), oldest
    // first; messages of the same millisecond in the order they arrived.
    std::vector<std::shared_ptr<ImMessage>> loadEarlier(int64_t count, int64_t beforeMs) const;
    // The page before `oldest` in the order of (time, arrival): the cursor of an older page, which
    // reaches every message of the millisecond `oldest` shares with others. A message that is not
    // stored (no arrival) counts as the last of its millisecond.
    std::vector<std::shared_ptr<ImMessage>> loadEarlier(int64_t count, const ImMessage& oldest) const;
    std::shared_ptr<ImMessage> lastMessage() const;  // null when the conversation holds none
    int64_t unreadCount() const;  // received messages not marked read on this device

    // Changing; each returns whether it took effect
    bool markRead(const std::string& messageId, bool read);
    bool markAllRead(bool read);
    bool deleteMessage(const std::string& messageId);
    bool deleteAllMessages();

private:
    bool ownsMessage(const std::string& messageId) const;

    const std::string peer_;
    const ImChatType type_;
    const std::shared_ptr<ImHistoryStore> history_;  // null when opened without an account
    const std::string filesFolder_;
};
