#pragma once

// The folder where `corvel` keeps the app's store and caches between runs.
//
// A folder that corvel made holds a marker file. Only such a folder, or an empty one, is ever
// emptied for a fresh start: a mistyped --data must not wipe someone's own files.

#include <string>

class CorvelDataFolder {
public:
    static constexpr const char* markerName = ".corvel-data";

    // Creates `path` when missing, empties it first when `fresh`, marks it as corvel's when it is
    // empty and makes it the app's data folder (DataFolder::set). False, with the reason in `error`,
    // when the folder can't be made or a fresh start would empty a folder that is not corvel's.
    static bool prepare(const std::string& path, bool fresh, std::string& error);

    CorvelDataFolder() = delete;
};
