// The image cache keeps each picture in a file of its own under the data folder: the URL, a newline,
// then the picture's bytes. A damaged disk or another program may leave anything there. The input is
// the picture part of the cache file of one URL, or, after a leading '!', the whole file: reading it
// back must give that URL's picture (named after the URL) or nothing, never a crash.

#include "ScratchFolder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/UIImageView.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// A 1 x 1 PNG.
const std::string kPicture(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
    "\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

struct CachedUrl {
    std::string url;
    std::string file;
};

// The loader names its files itself, so one picture is loaded from a local server once and the file
// it wrote is the one every input then replaces.
CachedUrl cachedUrl()
{
    httplib::Server server;
    server.set_keep_alive_max_count(1);  // stop() would wait for a kept-alive connection
    server.Get("/banner.png", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kPicture, "image/png");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    CachedUrl cached{"http://127.0.0.1:" + std::to_string(port) + "/banner.png", {}};

    RemoteImageLoader& loader = RemoteImageLoader::shared();
    loader.clearDisk();
    auto view = std::make_shared<UIImageView>();
    bool done = false;
    loader.loadImage(view, cached.url, nullptr, [&](std::shared_ptr<UIImage>) { done = true; });
    RunLoop::main().spinUntil([&] { return done; }, std::chrono::seconds(10));
    server.stop();
    listener.join();
    for (const auto& entry : std::filesystem::directory_iterator(RemoteImageLoader::diskFolder()))
        cached.file = entry.path().string();
    if (cached.file.empty())
        std::abort();  // the loader no longer keeps pictures on disk: this target would test nothing
    return cached;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useScratchDataFolder();
    static const CachedUrl cached = cachedUrl();

    std::string input(reinterpret_cast<const char*>(data), size);
    bool wholeFile = !input.empty() && input.front() == '!';
    std::ofstream(cached.file, std::ios::binary | std::ios::trunc)
        << (wholeFile ? input.substr(1) : cached.url + "\n" + input);

    RemoteImageLoader& loader = RemoteImageLoader::shared();
    loader.clearMemory();
    auto image = loader.cachedImage(cached.url);
    if (!image)
        return 0;
    if (image->name() != cached.url || !(image->size().width >= 0 && image->size().height >= 0))
        std::abort();
    if (loader.cachedImage(cached.url) != image)
        std::abort();  // once read, the picture comes from memory
    return 0;
}
