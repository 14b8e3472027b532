#include "platform/net/RemoteImageLoader.h"

#include "platform/foundation/DataFolder.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/UIImageView.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <unistd.h>

namespace {

// FNV-1a: a stable file name for a URL. Names may collide; the file's first line holds its URL, so
// a collision reads as a miss, never as another picture.
std::string fileNameFor(const std::string& url)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : url) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

::Data toData(const std::string& bytes)
{
    return ::Data{std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

// A temporary written to this long ago belongs to a writer that is gone: a picture is written from
// memory in one go.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(10);

// The cache's own temporaries: "<hash>.<pid>.tmp", and "<hash>.tmp" as earlier versions named them.
bool isCacheTemporary(const std::string& name)
{
    static const std::regex pattern("[0-9a-f]{16}(\\.[0-9]+)?\\.tmp");
    return std::regex_match(name, pattern);
}

} // namespace

RemoteImageLoader& RemoteImageLoader::shared()
{
    static RemoteImageLoader loader;
    return loader;
}

void RemoteImageLoader::loadImage(const std::shared_ptr<UIImageView>& imageView, const std::string& url,
                                  std::shared_ptr<UIImage> placeholder, Completion completion)
{
    if (!imageView)
        return;
    imageView->setImage(std::move(placeholder));
    Load load{nextTicket_++, imageView.get(), imageView};
    latest_[load.key] = load.ticket;
    if (url.empty()) {
        deliver(load, nullptr, completion);
        return;
    }
    if (auto image = cachedImage(url)) {
        deliver(load, std::move(image), completion);
        return;
    }
    fetch(url, std::move(load), std::move(completion));
}

void RemoteImageLoader::cancelLoad(const UIImageView* imageView)
{
    latest_.erase(imageView);
}

void RemoteImageLoader::fetch(const std::string& url, Load load, Completion completion)
{
    auto client = HttpClient::create();
    HttpClient::Request request;
    request.kind = HttpClient::BodyKind::Image;
    request.url = url;
    // The client lives in the callback until the reply has run.
    client->send(request, [this, client, url, load = std::move(load),
                           completion = std::move(completion)](const HttpClient::Response* response, const HttpError*) {
        std::shared_ptr<UIImage> image;
        if (response && response->status >= 200 && response->status < 300)
            image = UIImage::imageWithData(toData(response->body), url);
        if (image) {
            remember(url, image, response->body.size());
            writeToDisk(url, response->body);
        }
        deliver(load, std::move(image), completion);
    });
}

void RemoteImageLoader::deliver(const Load& load, std::shared_ptr<UIImage> image, const Completion& completion)
{
    // Only the latest load of a view touches it; a view that went meanwhile is skipped.
    auto latest = latest_.find(load.key);
    if (latest != latest_.end() && latest->second == load.ticket) {
        latest_.erase(latest);
        auto shown = load.view.lock();
        if (shown && image)
            shown->setImage(image);
    }
    if (completion)
        completion(std::move(image));
}

// Memory cache

std::shared_ptr<UIImage> RemoteImageLoader::cachedImage(const std::string& url)
{
    if (auto image = recall(url))
        return image;
    return readFromDisk(url);
}

void RemoteImageLoader::remember(const std::string& url, std::shared_ptr<UIImage> image, size_t bytes)
{
    if (auto found = byUrl_.find(url); found != byUrl_.end()) {
        memoryBytes_ -= found->second->bytes;
        recent_.erase(found->second);
        byUrl_.erase(found);
    }
    recent_.push_front({url, std::move(image), bytes});
    byUrl_[url] = recent_.begin();
    memoryBytes_ += bytes;
    // The newest image stays even when it alone is over the limit.
    while (memoryBytes_ > memoryLimit_ && recent_.size() > 1) {
        memoryBytes_ -= recent_.back().bytes;
        byUrl_.erase(recent_.back().url);
        recent_.pop_back();
    }
}

std::shared_ptr<UIImage> RemoteImageLoader::recall(const std::string& url)
{
    auto found = byUrl_.find(url);
    if (found == byUrl_.end())
        return nullptr;
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->image;
}

void RemoteImageLoader::clearMemory()
{
    recent_.clear();
    byUrl_.clear();
    memoryBytes_ = 0;
}

void RemoteImageLoader::setMemoryLimit(size_t bytes)
{
    memoryLimit_ = bytes;
}

// Disk cache: one file per URL, its URL on the first line and the picture's bytes after it.

std::string RemoteImageLoader::diskFolder()
{
    return DataFolder::path() + "/ImageCache";
}

std::string RemoteImageLoader::diskPath(const std::string& url)
{
    return diskFolder() + "/" + fileNameFor(url);
}

void RemoteImageLoader::clearDisk()
{
    clearMemory();
    std::error_code ignored;
    std::filesystem::remove_all(diskFolder(), ignored);
}

void RemoteImageLoader::removeStaleTemporariesOnce()
{
    const std::string folder = diskFolder();
    if (folder == sweptFolder_)
        return;
    sweptFolder_ = folder;
    const auto staleBefore = std::filesystem::file_time_type::clock::now() - kStaleTemporaryAge;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!isCacheTemporary(it->path().filename().string()) || !it->is_regular_file(ignored))
            continue;
        const auto written = std::filesystem::last_write_time(it->path(), ignored);
        if (!ignored && written < staleBefore)
            std::filesystem::remove(it->path(), ignored);
    }
}

void RemoteImageLoader::writeToDisk(const std::string& url, const std::string& bytes)
{
    removeStaleTemporariesOnce();
    // Written aside and renamed, so a reader never sees half a file; a write that fails (a full
    // disk) takes its partial file away with it. The temporary is this process's own: another
    // process sharing the data folder may be writing the same picture.
    std::string path = DataFolder::file("ImageCache/" + fileNameFor(url));
    std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << url << '\n';
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code failed;
    if (!out.fail())
        std::filesystem::rename(temporary, path, failed);
    if (out.fail() || failed)
        std::filesystem::remove(temporary, failed);
}

std::shared_ptr<UIImage> RemoteImageLoader::readFromDisk(const std::string& url)
{
    removeStaleTemporariesOnce();
    const std::string path = diskPath(url);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > url.size() + 1 + diskPictureLimit)
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::string storedUrl;
    if (!std::getline(in, storedUrl) || storedUrl != url)
        return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = UIImage::imageWithData(toData(bytes), url);
    if (image)
        remember(url, image, bytes.size());
    return image;
}
