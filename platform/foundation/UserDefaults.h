#pragma once

// The standard user-defaults store of one app installation: a dictionary of Values kept in one file
// under the data folder (Preferences/standard.defaults), in the keyed archive format, so every kind
// of value comes back exactly as stored. Main thread only, as the app uses it; not thread-safe.
//
// Changes are kept in memory; synchronize() writes the whole store atomically and durably (temporary
// file in the same folder, fsync, rename, fsync of the folder) and says whether that worked; it never
// throws. Changes not yet synchronized are also written, best effort, when the store is destroyed, as
// the phone keeps them over an ordinary restart. A missing file is an empty store; a corrupt or
// truncated file is moved aside (kept beside the store with a ".corrupt" suffix) and read as empty,
// never a crash.
//
// Values holding app objects can't be stored: setObject ignores them, as they could never be written.

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class UserDefaults {
public:
    // The store of the data folder set with DataFolder::set (see DataFolder.h), loaded on first use.
    // The process owns it until resetStandard().
    static UserDefaults& standard();
    // Drops the loaded standard store (writing unsynchronized changes) so that the next standard()
    // reads the file again: a restart.
    static void resetStandard();

    explicit UserDefaults(std::string filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    Value objectForKey(const std::string& key) const;  // nil when absent
    void setObject(const Value& value, const std::string& key);  // nil removes
    void removeObjectForKey(const std::string& key);
    const Value::Dictionary& dictionaryRepresentation() const;
    bool synchronize();

    const std::string& filePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
