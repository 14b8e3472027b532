#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/DataFolder.h"

#include <cerrno>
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
// happens, and the new content has reached the disk when this returns true.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path target(path);
    std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::string temporary = path + ".tmp-XXXXXX";
    FileHandle file(::mkstemp(temporary.data()));
    if (!file.valid())
        return false;
    bool written = writeAll(file.fd(), bytes) && ::fsync(file.fd()) == 0;
    written = file.close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return syncFolder(folder);
}

enum class LoadResult { Loaded, Missing, Corrupt };

// Reads the whole file; false when it can't be read (missing, a folder, an I/O error).
bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return false;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

LoadResult readStore(const std::string& path, Value::Dictionary& into)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return LoadResult::Missing;
    auto value = KeyedUnarchiver::unarchive(bytes);
    if (!value || !value->isDictionary())
        return LoadResult::Corrupt;
    into = std::move(value->mutableDictionary());
    return LoadResult::Loaded;
}

}

struct UserDefaults::Impl {
    std::string filePath;
    Value::Dictionary values;
    bool dirty = false;
};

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

UserDefaults::UserDefaults(std::string filePath)
    : impl_(std::make_unique<Impl>())
{
    impl_->filePath = std::move(filePath);
    if (readStore(impl_->filePath, impl_->values) == LoadResult::Corrupt) {
        // Keep the damaged file for inspection rather than overwrite it with the next write.
        std::error_code ignored;
        std::filesystem::rename(impl_->filePath, impl_->filePath + ".corrupt", ignored);
    }
}

UserDefaults::~UserDefaults()
{
    if (impl_->dirty)
        synchronize();
}

Value UserDefaults::objectForKey(const std::string& key) const
{
    auto it = impl_->values.find(key);
    return it == impl_->values.end() ? Value() : it->second;
}

void UserDefaults::setObject(const Value& value, const std::string& key)
{
    if (value.isNil()) {
        removeObjectForKey(key);
        return;
    }
    // Checked one level down, where the value will sit inside the store's dictionary.
    if (!KeyedArchiver::archive(Value::array({ value })))
        return;
    impl_->values[key] = value;
    impl_->dirty = true;
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    if (impl_->values.erase(key))
        impl_->dirty = true;
}

const Value::Dictionary& UserDefaults::dictionaryRepresentation() const
{
    return impl_->values;
}

bool UserDefaults::synchronize()
{
    auto bytes = KeyedArchiver::archive(Value(impl_->values));
    if (!bytes || !writeFileAtomically(impl_->filePath, *bytes))
        return false;
    impl_->dirty = false;
    return true;
}

const std::string& UserDefaults::filePath() const
{
    return impl_->filePath;
}
