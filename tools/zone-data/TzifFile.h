#pragma once

// TzifFile is one compiled zone of the system's time zone database (RFC 8536): its local time
// types, the moments the zone moved from one to another, and the rule for the moments after them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TzifType {
    int32_t utcOffset = 0;  // seconds east of UTC
    bool isDst = false;
};

struct TzifTransition {
    int64_t at = 0;  // seconds since 1970 UTC
    uint8_t type = 0;
};

struct TzifFile {
    // Type 0 holds before the first transition.
    std::vector<TzifType> types;
    std::vector<TzifTransition> transitions;
    // The POSIX TZ string for moments after the last transition; empty when the file has none.
    std::string footer;

    // Reads a whole file's bytes; nullopt when they are not a well-formed TZif file.
    static std::optional<TzifFile> parse(std::string_view bytes);
};
