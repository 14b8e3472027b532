#pragma once

// Turns message bodies into the JSON kept in the history database and back. Reading is defensive:
// the database is a file on disk that may hold anything, so a body of an unknown kind or with
// fields of the wrong type is skipped or read with defaults, never a crash.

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
};
