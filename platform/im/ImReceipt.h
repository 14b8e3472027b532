#pragma once

// A receipt from the other side about one of our messages: it reached the peer's device
// (delivery) or the peer has seen it (read).

#include <cstdint>
#include <string>

enum class ImReceiptKind : int { Delivered = 0, Read = 1 };

struct ImReceipt {
    ImReceiptKind kind = ImReceiptKind::Read;
    std::string messageId;       // the acknowledged message
    std::string conversationId;  // the conversation it belongs to (the peer for a single chat)
    std::string from;            // the account that sent the receipt
    int64_t timestampMs = 0;
    bool operator==(const ImReceipt&) const = default;
};
