#pragma once

#include <string>

// A chat room of the messaging service, as the service describes it in chat-room answers and events.
struct ImChatroom {
    std::string id;
    std::string subject;  // its name; empty when it has none
    bool operator==(const ImChatroom&) const = default;
};

// Why the service took this account out of a chat room.
enum class ImChatroomRemovalReason : int { Kicked = 0, Destroyed = 1 };
