/*
 * Writes `data` to a temporary "path.part" and renames it over `path` only when every byte is
 * written and the file has closed cleanly. Short writes resume where they stopped, and EINTR
 * retries.
 */
#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool AtomicFile::write(const std::string& path, const Data& data, std::string* why)
{
    std::string temporary = path + ".part";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    for (size_t done = 0; written && done < data.bytes.size();) {
        ssize_t n = ::write(fd, data.bytes.data() + done, data.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? size_t(n) : 0;
    }
    // errno is read before close() and unlink() can overwrite it. A zero-byte write sets no errno,
    // so a 0 here turns into EIO below.
    int failure = written ? 0 : errno;
    if (fd >= 0 && ::close(fd) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (written)
        return true;
    ::unlink(temporary.c_str());
    if (why)
        *why = SystemError::reason(failure ? failure : EIO);
    return false;
}
