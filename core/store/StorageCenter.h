#pragma once

// The app's key-value store over the standard user-defaults store. Two scopes:
//   type 1, user keys: live together in one dictionary under "userinfokey", so that log-out can
//           delete the logged-in user's data at once;
//   type 2, app keys: each under its own user-defaults key, kept across log-outs.
// Values are archived (KeyedArchiver) when written and unarchived when read; every write and removal
// is flushed to disk at once, and the result of the flush is the result of the operation. A change
// whose flush fails (a full disk) is still made: every reader sees it in this run, and the next
// flush that works writes it (the next change, the app going to the background or ending). Only a
// store whose file cannot be read refuses changes, and refusalReason() says why; one that changes
// nothing writes nothing.
//
// Lookup and removal try the app scope first and the user scope only when the app scope has nothing.
//
// One instance per process, created on first use; main thread only (the user scope is updated by
// read-copy-write, which relies on there being no concurrent writer).

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class StorageCenter {
public:
    static constexpr int32_t userType = 1;
    static constexpr int32_t appType = 2;

    static StorageCenter& sharedInstance();
    StorageCenter(const StorageCenter&) = delete;
    StorageCenter& operator=(const StorageCenter&) = delete;

    // Writing. A type other than 1 or 2, or a value that can't be archived, stores nothing: false.
    bool setObject(const Value& value, const std::string& key, int32_t type);
    bool setUserObject(const Value& value, const std::string& key);
    // Several user keys in one write and one flush (a dictionary of key to value): a restart finds
    // all of them or none. Nothing is stored when one value can't be archived.
    bool setUserObjects(const Value& values);
    bool setAppObject(const Value& value, const std::string& key);

    // Reading: nil when absent. Stored data that is not an archive is returned as it stands.
    Value getObjectForKey(const std::string& key) const;
    Value getAppObjectForKey(const std::string& key) const;
    Value getUserObjectForKey(const std::string& key) const;

    // Removing: the app entry when there is one, else the user entry.
    bool removeObjectForKey(const std::string& key);
    bool removeAppObjectForKey(const std::string& key);
    bool removeUserObjectForKey(const std::string& key);
    // Deletes the whole user scope; app keys stay.
    bool removeUserInfo();

    // Why the store takes no change at all (its file cannot be read); empty while it takes them.
    std::string refusalReason() const;

private:
    StorageCenter() = default;
};
