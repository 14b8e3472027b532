#pragma once

// A chat message as the messaging client hands it to the app: who sent it to whom, in which
// conversation, when, its bodies (the first is the one the app shows) and the extension dictionary
// that the customer-service back end reads and writes.
//
// Messages are shared (std::shared_ptr) between the client's conversations and the app's views;
// they are used on the main thread.

#include "platform/foundation/Value.h"
#include "platform/im/ImMessageBody.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// 0 a single chat, 1 a group, 2 a chat room.
using ImChatType = int64_t;

struct ImMessage {
    std::string id;
    std::string sender;
    std::string receiver;
    std::string conversationId;  // for a single chat: the other account
    ImChatType chatType = 0;
    int64_t timestampMs = 0;  // milliseconds since 1970
    std::vector<std::shared_ptr<ImMessageBody>> bodies;
    Value extension;  // a dictionary, or nil when the message has none
};
