#pragma once

// Turns message bodies into the JSON kept in the history database and back, and into the JSON that
// travels to the peer and back. Reading is defensive: the database is a file on disk and the peer
// is anyone, so a body of an unknown kind or with fields of the wrong type is skipped or read with
// defaults, never a crash.
//
// What travels is only what a receiver needs (the kind, the text or place, the file's address on
// the server with its sizes and length); this device's state of a file (where it lies here, how
// far its download came, the name the sender gave it) never leaves, and never comes in: a body
// read from a peer names no local file and has downloaded nothing yet.

#include "platform/foundation/Value.h"
#include "platform/im/ImMessageBody.h"

#include <memory>
#include <string>
#include <vector>

class ImBodyCodec {
public:
    static std::string toJson(const std::vector<std::shared_ptr<ImMessageBody>>& bodies);
    static std::vector<std::shared_ptr<ImMessageBody>> fromJson(std::string_view json);

    static Value toValue(const ImMessageBody& body);
    static std::shared_ptr<ImMessageBody> fromValue(const Value& value);  // null for an unknown kind

    // The bodies as they travel to the peer, and as read from one.
    static std::string toWireJson(const std::vector<std::shared_ptr<ImMessageBody>>& bodies);
    static std::vector<std::shared_ptr<ImMessageBody>> fromWireJson(std::string_view json);

private:
    static std::string listJson(const std::vector<std::shared_ptr<ImMessageBody>>& bodies, bool wire);
    static std::vector<std::shared_ptr<ImMessageBody>> listFromJson(std::string_view json, bool wire);
};
