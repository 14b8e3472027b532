#pragma once

// The standard user-defaults store of one app installation: a dictionary of Values kept in one file
// under the data folder. Main thread only, as the app uses it.
//
// synchronize() writes the whole store atomically and durably (temporary file, fsync, rename) and
// says whether that worked. A missing file is an empty store; a corrupt or truncated file is moved
// aside (kept beside the store with a ".corrupt" suffix) and read as empty, never a crash.

#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class UserDefaults {
public:
    // The store of the data folder set with DataFolder::set (see DataFolder.h), loaded on first use.
    static UserDefaults& standard();
    // Drops the loaded standard store so that the next standard() reads the file again: a restart.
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

// Keyed archiving: a Value to data and back without loss, every kind of value included (app objects
// archive when they are KeyedArchivable, see below; others make archive() fail).
class KeyedArchiver {
public:
    // Returns nil when the value holds an app object that can't be archived.
    static Value archivedDataWithRootObject(const Value& value);
};

class KeyedUnarchiver {
public:
    // Returns nil when the data is not an archive.
    static Value unarchiveObjectWithData(const Data& data);
};
