#pragma once

// A folder of the fuzz process's own for the files a target writes, made on first use and removed at
// exit; in memory where the system has /dev/shm, since stores flush to disk on every write. The path
// lives in a plain array so that it outlives the statics that exit destroys before the removal runs.

#include "platform/foundation/DataFolder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string scratchFile(const char* name)
{
    static char folder[] = "/dev/shm/corvel-fuzz-XXXXXX";
    static const bool made = [] {
        std::error_code error;
        if (!std::filesystem::is_directory("/dev/shm", error))
            std::memcpy(folder, "/tmp/corvel-fuzz-XXXXXX", sizeof "/tmp/corvel-fuzz-XXXXXX");
        if (!::mkdtemp(folder))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return true;
    }();
    (void)made;
    return std::string(folder) + "/" + name;
}

// Points the app's data folder (the store, the image cache) into the scratch folder, on first call.
inline void useScratchDataFolder()
{
    static const bool pointed = [] {
        DataFolder::set(scratchFile("data"));
        return true;
    }();
    (void)pointed;
}
