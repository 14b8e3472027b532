#pragma once

// The standard user-defaults store of one app installation: a dictionary of Values kept in one file
// under the data folder (Preferences/standard.defaults), in the keyed archive format, so every kind
// of value comes back exactly as stored. Main thread only, as the app uses it; not thread-safe.
//
// Changes are kept in memory; synchronize() writes the whole store atomically and durably (temporary
// file in the same folder, fsync, rename, fsync of the folder) and says whether that worked, and
// why not in writeError() (a failed write keeps the file as it was and the changes in memory, for
// the next try); it never throws, and writes nothing when nothing changed. A change that could not
// be written is what every reader sees in this run, and goes with the next write that works.
// Changes not yet synchronized are also written, best effort, when the store is destroyed, as the
// phone keeps them over an ordinary restart.
//
// Reading never loses the file:
// - only a missing file is an empty store;
// - a corrupt or truncated file is moved aside (kept beside the store as
//   "<file>.corrupt-<UTC time>", each one under a name of its own) and read as empty, never a crash,
//   and stderr says so, once;
// - a file that can't be read (out of descriptors, permission denied, an I/O error, a folder in its
//   place, larger than maxFileBytes) is left as it is: the error goes to stderr and readError(), the
//   store shows nothing and refuses every change until a later use reads the file.
// Temporaries that a killed write left beside the file are removed once the file has been read.
//
// Values holding app objects can't be stored: setObject ignores them, as they could never be written.

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

#include <cstddef>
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
    // Writes what the standard store holds unwritten, if it has been loaded: the system does so as
    // the app goes to the background and as it ends.
    static void synchronizeStandard();

    explicit UserDefaults(std::string filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    Value objectForKey(const std::string& key) const;  // nil when absent
    // Both false when the store cannot take the change: its file could not be read (readError()),
    // or the value can never be written.
    bool setObject(const Value& value, const std::string& key);  // nil removes
    bool removeObjectForKey(const std::string& key);
    const Value::Dictionary& dictionaryRepresentation() const;
    bool synchronize();

    const std::string& filePath() const;
    // Why the file could not be read at the last try; empty once it has been read (or found missing).
    const std::string& readError() const;
    // Why the last synchronize() could not write the file ("the disk is full", the system's reason);
    // empty once a write has worked.
    const std::string& writeError() const;

    // A store file is read whole; one larger than this is not read (nor replaced).
    static constexpr size_t maxFileBytes = 64 * 1024 * 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
