#pragma once

// RemoteImageLoader: puts the picture at a URL into an image view. The placeholder shows at once;
// the picture replaces it when it arrives, from the memory cache, the disk cache (a folder under the
// data folder) or the network, in that order. A newer load into the same image view wins: the reply
// of an older one still fills the caches but no longer touches the view. A reply that fails, is not
// a 2xx status or is not a PNG or JPEG leaves the placeholder and is not cached.
//
// A picture goes to disk through a temporary file of its writer's own; a temporary that a killed
// process left behind is removed once it has not been written to for a while (another process
// sharing the data folder may be writing its own at this moment).
//
// Pictures are not decoded: the bytes are kept (on disk) and the image's size is read from their
// PNG or JPEG header. A loaded image is named after its URL, so a text tree shows which one it is.
//
// Ownership: one shared loader; it holds image views weakly (a view that goes before its reply is
// simply skipped) and its HTTP clients until their replies have run. Main thread only; replies
// arrive on the main queue.

#include "platform/ui/UIImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

class UIImageView;

class RemoteImageLoader {
public:
    static RemoteImageLoader& shared();

    // The image for `url` (or null when it could not be had), after the view got it or was skipped.
    using Completion = std::function<void(std::shared_ptr<UIImage> image)>;

    // Shows `placeholder` in `imageView` now (null shows no image), then the picture at `url`.
    // An empty URL only shows the placeholder.
    void loadImage(const std::shared_ptr<UIImageView>& imageView, const std::string& url,
                   std::shared_ptr<UIImage> placeholder, Completion completion = {});
    // Forgets the load in flight for `imageView`, whose reply then leaves the view alone.
    void cancelLoad(const UIImageView* imageView);

    // Caches
    // The image in the memory or disk cache for `url`, or null; reading the disk fills the memory.
    std::shared_ptr<UIImage> cachedImage(const std::string& url);
    // Empties the memory cache (as a restart of the app would); the disk cache stays.
    void clearMemory();
    // Empties both caches.
    void clearDisk();
    // The folder of the disk cache: "ImageCache" under the data folder.
    static std::string diskFolder();
    // The memory cache keeps the most recently used images up to this many bytes of picture data.
    void setMemoryLimit(size_t bytes);
    // A disk file is read whole; one whose picture is larger than this is not read (a cache miss).
    static constexpr uintmax_t diskPictureLimit = 32 * 1024 * 1024;

    RemoteImageLoader(const RemoteImageLoader&) = delete;
    RemoteImageLoader& operator=(const RemoteImageLoader&) = delete;

private:
    RemoteImageLoader() = default;

    // One load into one image view.
    struct Load {
        uint64_t ticket = 0;
        const UIImageView* key = nullptr;  // the view's address, which may outlive the view
        std::weak_ptr<UIImageView> view;
    };
    void fetch(const std::string& url, Load load, Completion completion);
    void deliver(const Load& load, std::shared_ptr<UIImage> image, const Completion& completion);

    // Memory cache: most recently used first.
    struct Entry {
        std::string url;
        std::shared_ptr<UIImage> image;
        size_t bytes = 0;
    };
    void remember(const std::string& url, std::shared_ptr<UIImage> image, size_t bytes);
    std::shared_ptr<UIImage> recall(const std::string& url);

    // Disk cache
    static std::string diskPath(const std::string& url);
    void writeToDisk(const std::string& url, const std::string& bytes);
    std::shared_ptr<UIImage> readFromDisk(const std::string& url);
    void removeStaleTemporariesOnce();

    std::list<Entry> recent_;
    std::unordered_map<std::string, std::list<Entry>::iterator> byUrl_;
    size_t memoryBytes_ = 0;
    size_t memoryLimit_ = 32 * 1024 * 1024;
    // The latest load of each image view; a reply whose ticket is not the latest is stale.
    std::unordered_map<const UIImageView*, uint64_t> latest_;
    uint64_t nextTicket_ = 1;
    // The disk folder whose stale temporaries have been removed in this process.
    std::string sweptFolder_;
};
