#pragma once

// The data folder of a fuzz target (the store, the image cache): one fresh temporary folder per
// process, in memory where the system has /dev/shm, since stores flush to disk on every write. It is
// removed when the process exits normally. Call prepare() at the top of every input; only the first
// call does anything.

#include "platform/foundation/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class FuzzDataFolder {
public:
    static void prepare()
    {
        static const bool prepared = [] {
            std::error_code error;
            std::string base = std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "/tmp";
            std::string path = base + "/corvel-fuzz-XXXXXX";
            if (!mkdtemp(path.data()))
                std::abort();
            DataFolder::set(path);
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(DataFolder::path(), ignored);
            });
            return true;
        }();
        (void)prepared;
    }

    FuzzDataFolder() = delete;
};
