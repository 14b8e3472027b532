#include "service/console/CorvelDataFolder.h"

#include "platform/foundation/DataFolder.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

bool isEmptyFolder(const fs::path& folder)
{
    std::error_code problem;
    return fs::is_empty(folder, problem) && !problem;
}

bool empty(const fs::path& folder, std::string& error)
{
    std::error_code problem;
    for (const auto& entry : fs::directory_iterator(folder, problem)) {
        fs::remove_all(entry.path(), problem);
        if (problem)
            break;
    }
    if (problem)
        error = "cannot empty " + folder.string() + ": " + problem.message();
    return !problem;
}

} // namespace

bool CorvelDataFolder::prepare(const std::string& path, bool fresh, std::string& error)
{
    const fs::path folder(path);
    const fs::path marker = folder / markerName;
    std::error_code problem;
    fs::create_directories(folder, problem);
    if (problem || !fs::is_directory(folder)) {
        error = "cannot make the data folder " + path + (problem ? ": " + problem.message() : "");
        return false;
    }
    bool ours = fs::exists(marker, problem);
    if (fresh && !ours && !isEmptyFolder(folder)) {
        error = path + " is not empty and was not made by corvel; it is left as it is (choose another --data)";
        return false;
    }
    if (fresh && ours && !empty(folder, error))
        return false;
    if (isEmptyFolder(folder))
        std::ofstream(marker) << "corvel keeps the app's store and caches here; corvel --fresh empties it.\n";
    DataFolder::set(path);
    return true;
}
