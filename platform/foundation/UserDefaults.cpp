#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* standardFile = "Preferences/standard.defaults";

std::unique_ptr<UserDefaults>& standardStore()
{
    static std::unique_ptr<UserDefaults> store;
    return store;
}

// A file descriptor closed when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, reporting the error a late write failure may only show here.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool syncFolder(const std::string& folder)
{
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && ::fsync(dir.fd()) == 0;
}

// Writes `bytes` to `path` so that the file holds either the old or the new content, whatever
// happens, and the new content has reached the disk when this returns true; else `error` says why.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::filesystem::path target(path);
    std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::string temporary = path + ".tmp-XXXXXX";
    FileHandle file(::mkstemp(temporary.data()));
    if (!file.valid()) {
        error = SystemError::reason(errno);
        return false;
    }
    bool written = writeAll(file.fd(), bytes) && ::fsync(file.fd()) == 0;
    int failure = written ? 0 : errno;
    if (!file.close() && written) {
        written = false;
        failure = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        error = SystemError::reason(failure);
        return false;
    }
    if (syncFolder(folder))
        return true;
    error = SystemError::reason(errno);
    return false;
}

enum class ReadResult { Read, Missing, Failed };

// Reads the whole file. Missing only when nothing is at the path; anything else that stops the read
// (no descriptor left, permission, an I/O error, a folder in its place, too large) is Failed, with
// the reason in `error`.
ReadResult readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        error = std::strerror(errno);
        return ReadResult::Failed;
    }
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return ReadResult::Failed;
        }
        if (n == 0)
            return ReadResult::Read;
        if (bytes.size() + size_t(n) > UserDefaults::maxFileBytes) {
            error = "larger than " + std::to_string(UserDefaults::maxFileBytes) + " bytes";
            return ReadResult::Failed;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

// Moves a damaged store file to "<path>.corrupt-<UTC time>" (with "-2", "-3", ... when that name is
// taken), so that no earlier copy is overwritten.
bool moveAside(const std::string& path, std::string& aside, std::string& error)
{
    std::time_t now = std::time_t(Clock::now());
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string base = path + ".corrupt-" + stamp;
    for (int copy = 1; copy <= 1000; ++copy) {
        std::string name = copy == 1 ? base : base + "-" + std::to_string(copy);
        std::error_code status;
        if (std::filesystem::exists(std::filesystem::symlink_status(name, status)))
            continue;
        if (::rename(path.c_str(), name.c_str()) == 0) {
            aside = name;
            return true;
        }
        error = std::string("cannot move the damaged file aside: ") + std::strerror(errno);
        return false;
    }
    error = "cannot move the damaged file aside: too many copies";
    return false;
}

// Removes the "<file>.tmp-XXXXXX" files that writes killed before their rename left behind.
void removeStaleTemporaries(const std::string& path)
{
    std::filesystem::path target(path);
    std::string prefix = target.filename().string() + ".tmp-";
    std::error_code failed;
    std::filesystem::directory_iterator entries(target.parent_path().empty() ? "." : target.parent_path(), failed);
    for (; !failed && entries != std::filesystem::directory_iterator(); entries.increment(failed)) {
        std::string name = entries->path().filename().string();
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            std::filesystem::remove(entries->path(), ignored);
        }
    }
}

}

struct UserDefaults::Impl {
    std::string filePath;
    Value::Dictionary values;
    bool loaded = false;
    std::string readError;
    std::string writeError;
    bool dirty = false;

    // Reads the file unless that has been done; false while it can't be read.
    bool ensureLoaded();
};

bool UserDefaults::Impl::ensureLoaded()
{
    if (loaded)
        return true;
    std::vector<uint8_t> bytes;
    std::string error;
    ReadResult result = readFile(filePath, bytes, error);
    if (result == ReadResult::Read) {
        auto value = KeyedUnarchiver::unarchive(bytes);
        std::string aside;
        if (value && value->isDictionary()) {
            values = std::move(value->mutableDictionary());
        } else if (moveAside(filePath, aside, error)) {
            std::fprintf(stderr, "UserDefaults: %s is damaged; it was kept as %s and the store begins empty\n",
                         filePath.c_str(), aside.c_str());
            result = ReadResult::Missing;
        } else {
            result = ReadResult::Failed;
        }
    }
    if (result == ReadResult::Failed) {
        // Said once per new reason: a store in constant use would otherwise repeat it at every call.
        if (error != readError)
            std::fprintf(stderr, "UserDefaults: cannot read %s (%s); no change is kept until it can be read\n",
                         filePath.c_str(), error.c_str());
        readError = error;
        return false;
    }
    loaded = true;
    readError.clear();
    removeStaleTemporaries(filePath);
    return true;
}

UserDefaults& UserDefaults::standard()
{
    auto& store = standardStore();
    if (!store)
        store = std::make_unique<UserDefaults>(DataFolder::file(standardFile));
    return *store;
}

void UserDefaults::resetStandard()
{
    standardStore().reset();
}

void UserDefaults::synchronizeStandard()
{
    if (auto& store = standardStore())
        store->synchronize();
}

UserDefaults::UserDefaults(std::string filePath)
    : impl_(std::make_unique<Impl>())
{
    impl_->filePath = std::move(filePath);
    impl_->ensureLoaded();
}

UserDefaults::~UserDefaults()
{
    if (impl_->dirty)
        synchronize();
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    if (!impl_->ensureLoaded())
        return Value();
    auto it = impl_->values.find(key);
    return it == impl_->values.end() ? Value() : it->second;
}

bool UserDefaults::setObject(const Value& value, const std::string& key)
{
    if (value.isNil())
        return removeObjectForKey(key);
    if (!impl_->ensureLoaded())
        return false;
    // Checked one level down, where the value will sit inside the store's dictionary.
    auto archive = KeyedArchiver::archive(Value::array({ value }));
    if (!archive)
        return false;
    // Compared by archive, which tells 1 from 1.0 and true, where Value's equality would not.
    auto stored = impl_->values.find(key);
    if (stored != impl_->values.end() && KeyedArchiver::archive(Value::array({ stored->second })) == archive)
        return true;
    impl_->values[key] = value;
    impl_->dirty = true;
    return true;
}

bool UserDefaults::removeObjectForKey(const std::string& key)
{
    if (!impl_->ensureLoaded())
        return false;
    if (impl_->values.erase(key))
        impl_->dirty = true;
    return true;
}

const Value::Dictionary& UserDefaults::dictionaryRepresentation() const
{
    impl_->ensureLoaded();
    return impl_->values;
}

bool UserDefaults::synchronize()
{
    if (!impl_->ensureLoaded())
        return false;
    if (!impl_->dirty)
        return true;
    auto bytes = KeyedArchiver::archive(Value(impl_->values));
    if (!bytes)
        return false;
    std::string error;
    if (!writeFileAtomically(impl_->filePath, *bytes, error)) {
        // Said once per new reason, as for reads; the changes stay, for the next synchronize.
        if (error != impl_->writeError)
            std::fprintf(stderr, "UserDefaults: cannot write %s (%s); the changes are kept until it can be\n",
                         impl_->filePath.c_str(), error.c_str());
        impl_->writeError = error;
        return false;
    }
    impl_->writeError.clear();
    impl_->dirty = false;
    return true;
}

const std::string& UserDefaults::filePath() const
{
    return impl_->filePath;
}

const std::string& UserDefaults::readError() const
{
    return impl_->readError;
}

const std::string& UserDefaults::writeError() const
{
    return impl_->writeError;
}
