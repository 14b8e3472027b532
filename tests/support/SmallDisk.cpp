/*
 * Mounts a size-limited tmpfs on a new temporary folder and lets a test exhaust it, then restore
 * it. fill() and useUpInodes() create files under fixed names, giveBack() unlinks those names, and
 * setReadOnly() remounts with the same limits.
 */
#include "support/SmallDisk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kFiller = "/.filler";
constexpr const char* kInodeFiller = "/.inode-";

std::string options(size_t bytes, size_t inodes)
{
    std::string text = "size=" + std::to_string(bytes) + ",mode=0755";
    // For 512 KiB and no inode count this gives "size=524288,mode=0755".
    return inodes == 0 ? text : text + ",nr_inodes=" + std::to_string(inodes);
}

}

SmallDisk::SmallDisk(size_t bytes, size_t inodes) : bytes_(bytes), inodes_(inodes)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvel-disk-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder for a small disk");
    path_ = pattern;
    // A failed mount does not throw; the reason is kept for the test to skip with.
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options(bytes_, inodes_).c_str()) == 0)
        mounted_ = true;
    else
        whyNot_ = std::string("a small disk cannot be mounted here (") + std::strerror(errno) +
                  "): this test needs root, or CAP_SYS_ADMIN, to run";
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void SmallDisk::fill()
{
    int fd = ::open((path_ + kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // Page by page, then byte by byte: a disk that takes no byte more is full for any write.
    std::vector<char> block(4096, 'f');
    for (size_t size : {block.size(), size_t(1)}) {
        // Runs until write reports no room (or fails); the single bytes take what a partial page
        // left.
        while (::write(fd, block.data(), size) > 0) {
        }
    }
    ::close(fd);
}

void SmallDisk::useUpInodes()
{
    for (size_t n = 0; n <= inodes_; ++n) {
        int fd = ::open((path_ + kInodeFiller + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // EEXIST skips a name a previous call already made; any other error, such as ENOSPC, means
        // the inodes are gone.
        if (fd < 0 && errno != EEXIST)
            return;
        if (fd >= 0)
            ::close(fd);
    }
}

void SmallDisk::giveBack()
{
    ::unlink((path_ + kFiller).c_str());
    for (size_t n = 0; n <= inodes_; ++n)
        ::unlink((path_ + kInodeFiller + std::to_string(n)).c_str());
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    // Passing the same options keeps the size and inode limit across the remount.
    return ::mount("tmpfs", path_.c_str(), "tmpfs", flags, options(bytes_, inodes_).c_str()) == 0;
}
