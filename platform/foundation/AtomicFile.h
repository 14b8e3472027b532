#pragma once

// Writing a file whole: the bytes go to a temporary beside it, which is renamed over the file only
// once every byte is written, so that a reader finds the old file or the new one, never a part.
// A failed write leaves no temporary behind (on a full disk it would hold on to the very room that
// was missing) and says why. No fsync: for stores that must survive a power cut, see UserDefaults.

#include "platform/foundation/Value.h"

#include <string>

class AtomicFile {
public:
    // False when the file could not be written whole, with the reason in `why` ("the disk is full",
    // the system's reason).
    static bool write(const std::string& path, const Data& data, std::string* why = nullptr);
};
