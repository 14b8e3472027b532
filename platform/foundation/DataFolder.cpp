#include "platform/foundation/DataFolder.h"

#include <filesystem>
#include <system_error>

namespace {

std::string& currentPath()
{
    static std::string path = "./corvel-data";
    return path;
}

// Failures are left to the caller's next file operation, which reports them where it matters.
void createFolders(const std::filesystem::path& folder)
{
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
}

}

void DataFolder::set(const std::string& path)
{
    currentPath() = path;
    createFolders(path);
}

const std::string& DataFolder::path()
{
    return currentPath();
}

std::string DataFolder::file(const std::string& relative)
{
    std::string full = currentPath() + "/" + relative;
    createFolders(std::filesystem::path(full).parent_path());
    return full;
}
