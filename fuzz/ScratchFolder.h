#pragma once

// A folder of the fuzz process's own for the files a target writes, made on first use and removed at
// exit. The path lives in a plain array so that it outlives the statics that exit destroys before
// the removal runs.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string scratchFile(const char* name)
{
    static char folder[] = "/tmp/corvel-fuzz-XXXXXX";
    static const bool made = [] {
        if (!::mkdtemp(folder))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return true;
    }();
    (void)made;
    return std::string(folder) + "/" + name;
}
