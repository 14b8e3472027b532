/*
 * Creates a unique temporary folder, points DataFolder at it and drops the standard defaults
 * store, so tests start empty.
 */
#include "support/TempDataFolder.h"

#include "platform/foundation/DataFolder.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

TempDataFolder::TempDataFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary data folder");
    path_ = pattern;
    // Dropped before DataFolder moves, so the next use reads a store from the new folder.
    UserDefaults::resetStandard();
    DataFolder::set(path_);
}

TempDataFolder::~TempDataFolder()
{
    UserDefaults::resetStandard();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDataFolder::restart()
{
    // Only the store goes; files stay, so saved values are read back.
    UserDefaults::resetStandard();
}
