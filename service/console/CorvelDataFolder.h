#pragma once

// The folder where `corvel` keeps the app's store and caches between runs, held for one run.
//
// One corvel at a time uses a folder: it takes a lock on the folder (flock, which the kernel
// releases when the process ends, however it ends), and a second corvel on the same folder stops at
// once. Two would write the same store and start two messaging servers on the same files.
//
// A folder that corvel made holds a marker file. Only such a folder, or an empty one, is used at
// all: a mistyped --data must neither wipe someone's own files (--fresh) nor fill them with ours.
//
// Ownership: the object holds the lock until it is destroyed. Use from one thread.

#include <memory>
#include <string>

class CorvelDataFolder {
public:
    static constexpr const char* markerName = ".corvel-data";

    // Creates `path` when missing, takes its lock, empties it first when `fresh`, marks it as
    // corvel's when it is empty and makes it the app's data folder (DataFolder::set). Null, with the
    // reason in `error`, when the folder can't be made or read, another corvel holds it, or it holds
    // files corvel did not make.
    static std::unique_ptr<CorvelDataFolder> take(const std::string& path, bool fresh, std::string& error);

    ~CorvelDataFolder();
    CorvelDataFolder(const CorvelDataFolder&) = delete;
    CorvelDataFolder& operator=(const CorvelDataFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    CorvelDataFolder(std::string path, int lockedFd) : path_(std::move(path)), lockedFd_(lockedFd) {}

    std::string path_;
    int lockedFd_;  // the folder itself, open and locked
};
