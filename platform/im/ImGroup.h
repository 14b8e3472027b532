#pragma once

#include <string>

// A group chat of the messaging service, as group events describe it.
struct ImGroup {
    std::string id;
    std::string subject;  // its name
    bool operator==(const ImGroup&) const = default;
};

// Why this account is no longer in a group.
enum class ImGroupLeaveReason : int { Removed = 0, Destroyed = 1, Left = 2 };
