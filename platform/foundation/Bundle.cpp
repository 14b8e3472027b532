/*
 * Loads the bundle's two JSON tables once, in the constructor, and answers lookups from them and
 * from the resources folder. The main bundle is a function-local static, built on first call from
 * $CORVEL_RESOURCES or the compiled-in folder.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A JSON object read from `path`; nil when the file is missing, unreadable or not a JSON object.
Value readJsonObject(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Value();
    std::ostringstream text;
    text << file.rdbuf();
    Value value = Value::fromJson(text.str());
    return value.isDictionary() ? value : Value();
}

// Refuses empty and absolute names and any name with a ".." component. So "a/../b" and "../x" are
// refused, while "a..b" is a single component and passes.
bool staysInsideFolder(const std::string& relative)
{
    std::filesystem::path path(relative);
    if (path.empty() || path.is_absolute())
        return false;
    for (const auto& part : path) {
        if (part == "..")
            return false;
    }
    return true;
}

}  // namespace

const Bundle& Bundle::mainBundle()
{
    static const Bundle bundle(defaultResourcePath());
    return bundle;
}

std::string Bundle::defaultResourcePath()
{
    const char* override = std::getenv("CORVEL_RESOURCES");
    if (override && *override)
        return override;
    return CORVEL_RESOURCE_DIR;
}

Bundle::Bundle(std::string resourcePath)
    : resourcePath_(std::move(resourcePath))
    , info_(readJsonObject(resourcePath_ + "/Info.json"))
    , strings_(readJsonObject(resourcePath_ + "/Localizable.json"))
{
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type) const
{
    std::string fileName = type.empty() ? name : name + "." + type;
    if (!staysInsideFolder(fileName))
        return {};
    std::string path = resourcePath_ + "/" + fileName;
    // Filled in rather than thrown, so a path that cannot be checked gives empty like a missing
    // file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    return path;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& defaultValue) const
{
    // An absent key, or an entry that is not a string, gives the default.
    const Value& text = strings_[key];
    return text.isString() ? text.asString() : defaultValue;
}
