/*
 * Takes a data folder for one run of corvel: it creates the folder, locks it against a second
 * corvel, checks that it is new, empty or already marked as corvel's, and empties and marks it as
 * needed before handing its path to DataFolder. The helpers in the anonymous namespace each do one
 * step and report failure as text in `error`. take() calls them in a fixed order, and the returned
 * object keeps the lock until it is destroyed.
 */
#include "service/console/CorvelDataFolder.h"

#include "platform/foundation/DataFolder.h"
#include "platform/foundation/SystemError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Whether `folder` holds nothing; a folder that cannot be read is neither empty nor full.
std::optional<bool> isEmptyFolder(const fs::path& folder, std::string& error)
{
    std::error_code problem;
    bool empty = fs::is_empty(folder, problem);
    if (problem) {
        error = "cannot read the data folder " + folder.string() + ": " + problem.message();
        return std::nullopt;
    }
    return empty;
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

// Writes the marker file that take() later relies on to recognise the folder as corvel's. errno is
// saved right after the write, before close can change it. A failed close replaces that reason
// only when the write itself had succeeded. A marker that was opened but not fully written is
// unlinked, so a half-written marker never counts as one.
bool mark(const fs::path& folder, std::string& error)
{
    const fs::path marker = folder / CorvelDataFolder::markerName;
    const std::string text = "corvel keeps the app's store and caches here; corvel --fresh empties it.\n";
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    int problem = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        problem = errno;
    }
    if (written)
        return true;
    if (fd >= 0)
        ::unlink(marker.c_str());
    // When errno held 0, the message falls back to EIO's reason so it never states an empty cause.
    error = "cannot write " + marker.string() + " (" + SystemError::reason(problem ? problem : EIO) +
            "): give corvel a folder it can write in with --data";
    return false;
}

// The folder, open and locked for this process; -1 with the reason in `error`. Not inherited by
// the programs corvel starts (the messaging server), so the lock goes with corvel alone.
int lock(const fs::path& folder, std::string& error)
{
    // The folder itself is opened read-only as a directory, only so that flock has a descriptor to
    // lock.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the data folder " + folder.string() + ": " + std::strerror(errno);
        return -1;
    }
    // LOCK_NB makes a second corvel fail at once with EWOULDBLOCK instead of waiting for the first
    // one to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    // errno is saved before close, which may overwrite it.
    int problem = errno;
    ::close(fd);
    if (problem == EWOULDBLOCK)
        error = "another corvel is running on the data folder " + folder.string() +
                "; end it first, or give this one another folder with --data";
    else
        error = "cannot lock the data folder " + folder.string() + ": " + std::strerror(problem);
    return -1;
}

} // namespace

std::unique_ptr<CorvelDataFolder> CorvelDataFolder::take(const std::string& path, bool fresh, std::string& error)
{
    const fs::path folder(path);
    std::error_code problem;
    fs::create_directories(folder, problem);
    // The is_directory check also refuses a path that already exists but is not a folder.
    if (problem || !fs::is_directory(folder)) {
        error = "cannot make the data folder " + path + (problem ? ": " + problem.message() : "");
        return nullptr;
    }
    // The lock is taken before the folder's contents are read or removed, so no other corvel can
    // change them between these checks and the emptying.
    int fd = lock(folder, error);
    if (fd < 0)
        return nullptr;
    // Wrapping the descriptor now means every early return below closes it again through the
    // destructor.
    std::unique_ptr<CorvelDataFolder> taken(new CorvelDataFolder(path, fd));
    bool ours = fs::exists(folder / markerName, problem);
    if (problem) {
        error = "cannot read the data folder " + path + ": " + problem.message();
        return nullptr;
    }
    std::optional<bool> isEmpty = isEmptyFolder(folder, error);
    if (!isEmpty)
        return nullptr;
    // Cases: no marker and not empty is refused; no marker and empty gets marked; marker present
    // without --fresh is used as it is; marker present with --fresh is emptied, then marked again.
    if (!ours && !*isEmpty) {
        error = path + " holds files that corvel did not make, and is left as it is: give corvel a new or "
                "empty folder with --data";
        return nullptr;
    }
    if (fresh && ours && !empty(folder, error))
        return nullptr;
    // Emptying also removed the marker, which is why the fresh case writes it again.
    if ((fresh || *isEmpty) && !mark(folder, error))
        return nullptr;
    // The app's data folder is set only after every check has passed.
    DataFolder::set(path);
    return taken;
}

CorvelDataFolder::~CorvelDataFolder()
{
    ::close(lockedFd_);
}
