#pragma once

// Reading and writing attachment files whole: reads refuse a file larger than the cap (a file on
// disk may be anything), writes go through a temporary file and a rename, so that a file is either
// whole or absent. Every file of a message lies in its account's attachment folder and is named
// after the message's id (its safe name, then '.' or '~'): the attachment, its thumbnail, a
// picture's encoded copies, a voice message's played copy beside it.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

class ImAttachmentFiles {
public:
    // The largest attachment the client reads or fetches whole.
    static constexpr size_t kMaxBytes = 64 * 1024 * 1024;

    // The file's bytes; none when it cannot be read or is larger than `maxBytes`.
    static std::optional<Data> read(const std::string& path, size_t maxBytes = kMaxBytes);
    // False when the file could not be written whole, with the reason in `why` ("the disk is full").
    static bool write(const std::string& path, const Data& data, std::string* why = nullptr);

    // Account names and message ids come from the server: only letters, digits, '_' and '-' pass
    // into a file name as they are; every other byte is written as %XX, so no name can climb out of
    // its folder or collide with another. The client's own suffixes start with '~', which a safe
    // name never holds.
    static std::string safeName(const std::string& text);
    // Removes every file of the messages `ids` from `filesFolder`, and nothing outside it.
    static void removeFilesOfMessages(const std::string& filesFolder, const std::vector<std::string>& ids);
};
