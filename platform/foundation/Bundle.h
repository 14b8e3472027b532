#pragma once

// The app's bundle: its information values (version, build, display name), its resource files
// (images, sounds, pages) and its string table. All of them live in one resources folder:
//   Info.json          a JSON object of information values ("CFBundleShortVersionString", ...)
//   Localizable.json   a JSON object from string key ("message.downloadingImage") to its text
//   anything else      resources looked up by name
// The main bundle's folder is $CORVEL_RESOURCES when that is set and not empty, otherwise the folder
// the build compiled in (the repository's resources/).
//
// A missing or broken Info.json or Localizable.json reads as an empty one (each entry then gives its
// default); entries that are not strings are left out of the string table.
//
// A bundle reads its files once, when it is made, and never changes after that: it is safe to read
// from any thread. The main bundle is made on first use and lives until the process ends.

#include "platform/foundation/Value.h"

#include <string>

class Bundle {
public:
    static const Bundle& mainBundle();
    // The folder the main bundle reads from (see above).
    static std::string defaultResourcePath();

    explicit Bundle(std::string resourcePath);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // Information values
    const Value& infoDictionary() const { return info_; }
    // The value for `key` in the information values, nil when absent.
    const Value& objectForInfoDictionaryKey(const std::string& key) const { return info_[key]; }

    // Resources
    const std::string& resourcePath() const { return resourcePath_; }
    // The path of the resource file "name.type" (or "name" when `type` is empty), empty when there is
    // no such regular file. Names that would reach outside the folder ("..", absolute) give empty.
    std::string pathForResource(const std::string& name, const std::string& type = {}) const;

    // String table: the text for `key`, or `defaultValue` when the table has none.
    std::string localizedStringForKey(const std::string& key, const std::string& defaultValue = {}) const;

private:
    std::string resourcePath_;
    Value info_;
    Value strings_;
};
