#pragma once

// A small disk of a test's own: a tmpfs of a few hundred KiB mounted on a new temporary folder, so
// that a test can fill it, make it read-only and give the room back, as a phone's disk does. It
// needs the right to mount (root, or CAP_SYS_ADMIN); without it mounted() is false and whyNot() says
// why, for the test to skip with. When it goes it unmounts the disk and removes the folder.
//
//     SmallDisk disk;
//     if (!disk.mounted())
//         GTEST_SKIP() << disk.whyNot();

#include <cstddef>
#include <string>

class SmallDisk {
public:
    // `inodes`: how many files and folders the disk holds at most (0: the system's default).
    explicit SmallDisk(size_t bytes = 512 * 1024, size_t inodes = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& path() const { return path_; }

    // Takes every byte left with a file of its own: the next write that needs room fails (ENOSPC).
    void fill();
    // Takes every free inode with empty files of its own: the next file or folder made fails
    // (ENOSPC), though bytes are left. Needs a disk made with a number of inodes.
    void useUpInodes();
    // Gives back what fill() and useUpInodes() took.
    void giveBack();
    // Mounts the disk read-only, or writable again; false when the system refused.
    bool setReadOnly(bool readOnly);

private:
    std::string path_;
    size_t bytes_;
    size_t inodes_;
    bool mounted_ = false;
    std::string whyNot_;
};
