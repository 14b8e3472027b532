#pragma once

// Reading and writing attachment files whole: reads refuse a file larger than the cap (a file on
// disk may be anything), writes go through a temporary file and a rename, so that a file is either
// whole or absent.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class ImAttachmentFiles {
public:
    // The largest attachment the client reads or fetches whole.
    static constexpr size_t kMaxBytes = 64 * 1024 * 1024;

    // The file's bytes; none when it cannot be read or is larger than `maxBytes`.
    static std::optional<Data> read(const std::string& path, size_t maxBytes = kMaxBytes);
    static bool write(const std::string& path, const Data& data);
};
