/*
 * Drives the shared RemoteImageLoader against a LocalServer on loopback that serves two PNGs, a
 * reply held back until released, a text body and a 404. loadImage puts the placeholder into the
 * view at once, fetches on the HTTP worker thread, and calls its completion on the main RunLoop,
 * which the tests spin until that callback has run. The loader is a singleton, so its disk cache
 * is cleared before and after each test, and TearDown frees the held reply so the server can stop.
 * The tests cover memory and disk caching, newer loads and cancellation, broken, oversized and
 * unwritable disk files, and the removal of stale temporaries.
 */
#include "LocalServer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/RemoteImageLoader.h"
#include "platform/ui/UIImageView.h"
#include "support/TempDataFolder.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/resource.h>

namespace {

// Transfers run on the HTTP worker thread, hence "Thread" in the name.
class RemoteImageLoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The singleton outlives each test, so files left by an earlier test would otherwise
        // answer this test's requests.
        loader.clearDisk();
        local.server.Get("/a.png", [this](const httplib::Request&, httplib::Response& response) {
            // Counts only /a.png fetches; a count still at 1 after more loads shows they came from
            // a cache.
            ++requests;
            response.set_content(pngBytes(40, 30), "image/png");
        });
        local.server.Get("/b.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngBytes(20, 10), "image/png");
        });
        local.server.Get("/slow.png", [this](const httplib::Request&, httplib::Response& response) {
            // Holds a server thread until releaseSlow() runs, so the newer load can finish first.
            released.wait();
            response.set_content(pngBytes(99, 99), "image/png");
        });
        local.server.Get("/text.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("not a picture", "text/plain");
        });
        local.server.Get("/gone.png", [](const httplib::Request&, httplib::Response& response) {
            // The body is a valid picture, so only the status code can make this load fail.
            response.status = 404;
            response.set_content(pngBytes(1, 1), "image/png");
        });
        local.start();
    }

    void TearDown() override
    {
        // Runs before the members are destroyed; a handler still waiting would keep LocalServer's
        // stop() waiting too.
        releaseSlow();
        loader.clearDisk();
    }

    void releaseSlow()
    {
        // A promise can be set only once; the flag lets both a test and TearDown call this.
        if (!releasedOnce)
            release.set_value();
        releasedOnce = true;
    }

    // Loads `url` into `view` and runs the loop until the loader has finished with it.
    std::shared_ptr<UIImage> load(const std::shared_ptr<UIImageView>& view, const std::string& url)
    {
        bool done = false;
        std::shared_ptr<UIImage> result;
        loader.loadImage(view, url, placeholder, [&](std::shared_ptr<UIImage> image) {
            done = true;
            result = std::move(image);
        });
        // If the spin fails, the test still gets the (null) result back, and the EXPECT reports
        // the failure.
        EXPECT_TRUE(RunLoop::main().spinUntil([&] { return done; }));
        return result;
    }

    TempDataFolder dataFolder;
    LocalServer local;
    RemoteImageLoader& loader = RemoteImageLoader::shared();
    std::shared_ptr<UIImage> placeholder = UIImage::imageNamed("placeholder.jpg");
    std::atomic<int> requests{0};
    std::promise<void> release;
    bool releasedOnce = false;
    std::shared_future<void> released = release.get_future().share();
};

TEST_F(RemoteImageLoaderThreadTest, PlaceholderAtOnceThenPictureThenCachesInMemoryAndOnDisk)
{
    auto view = std::make_shared<UIImageView>();
    std::string url = local.url("/a.png");
    bool done = false;
    loader.loadImage(view, url, placeholder, [&](std::shared_ptr<UIImage>) { done = true; });
    // Checked before spinning: the placeholder is set synchronously, before any reply.
    EXPECT_EQ(view->image(), placeholder);

    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return done; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->name(), url);
    EXPECT_EQ(view->image()->size(), (CGSize{40, 30}));
    EXPECT_EQ(requests, 1);

    // From memory, then (after a restart of the app) from disk: no second request.
    auto again = std::make_shared<UIImageView>();
    load(again, url);
    // Dropping the memory cache stands for a restart, so the next load must read the disk file. A
    // request count still at 1 proves it did.
    loader.clearMemory();
    auto fromDisk = std::make_shared<UIImageView>();
    load(fromDisk, url);
    EXPECT_EQ(requests, 1);
    ASSERT_TRUE(fromDisk->image());
    EXPECT_EQ(fromDisk->image()->size(), (CGSize{40, 30}));
    EXPECT_TRUE(std::filesystem::exists(RemoteImageLoader::diskFolder()));
}

TEST_F(RemoteImageLoaderThreadTest, NewerLoadIntoTheSameViewWins)
{
    auto view = std::make_shared<UIImageView>();
    std::string slow = local.url("/slow.png");
    bool slowDone = false;
    loader.loadImage(view, slow, placeholder, [&](std::shared_ptr<UIImage>) { slowDone = true; });
    load(view, local.url("/b.png"));
    EXPECT_EQ(view->image()->name(), local.url("/b.png"));

    releaseSlow();
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return slowDone; }));
    // The slow reply, arriving after /b.png, must not replace the newer picture.
    EXPECT_EQ(view->image()->name(), local.url("/b.png"));
    // The stale reply still fills the cache.
    EXPECT_TRUE(loader.cachedImage(slow));
}

TEST_F(RemoteImageLoaderThreadTest, ACancelledLoadLeavesTheViewAlone)
{
    auto view = std::make_shared<UIImageView>();
    bool done = false;
    loader.loadImage(view, local.url("/a.png"), placeholder, [&](std::shared_ptr<UIImage>) { done = true; });
    // The callback still runs after a cancel; only the view must keep its placeholder.
    loader.cancelLoad(view.get());
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return done; }));
    EXPECT_EQ(view->image(), placeholder);
}

TEST_F(RemoteImageLoaderThreadTest, BrokenOrMissingPicturesLeaveThePlaceholderAndAreNotCached)
{
    // The cases are a non-picture body, a 404, a path with no handler, a refused connection, an
    // unparsable URL and an empty one. Each must give null, keep the placeholder and cache
    // nothing.
    for (std::string url : {local.url("/text.png"), local.url("/gone.png"), local.url("/nothing-here.png"),
                            std::string("http://127.0.0.1:1/refused.png"), std::string("not a url"), std::string()}) {
        SCOPED_TRACE(url);
        auto view = std::make_shared<UIImageView>();
        EXPECT_EQ(load(view, url), nullptr);
        EXPECT_EQ(view->image(), placeholder);
        EXPECT_EQ(loader.cachedImage(url), nullptr);
    }
}

TEST_F(RemoteImageLoaderThreadTest, ABrokenDiskFileIsLoadedAgain)
{
    std::string url = local.url("/a.png");
    load(std::make_shared<UIImageView>(), url);
    loader.clearMemory();
    for (const auto& file : std::filesystem::directory_iterator(RemoteImageLoader::diskFolder()))
        std::ofstream(file.path(), std::ios::trunc) << url << "\ngarbage";

    auto view = std::make_shared<UIImageView>();
    load(view, url);
    EXPECT_EQ(requests, 2);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (CGSize{40, 30}));
}

TEST_F(RemoteImageLoaderThreadTest, AnOversizedDiskFileIsNotReadAndIsLoadedAgain)
{
    std::string url = local.url("/a.png");
    load(std::make_shared<UIImageView>(), url);
    loader.clearMemory();
    // Still a picture by its header, but larger than any the cache keeps (a sparse file: no disk used).
    for (const auto& file : std::filesystem::directory_iterator(RemoteImageLoader::diskFolder()))
        std::filesystem::resize_file(file.path(), url.size() + 1 + RemoteImageLoader::diskPictureLimit + 1);

    // The size alone must make the lookup fail, without reading the file.
    EXPECT_EQ(loader.cachedImage(url), nullptr);
    auto view = std::make_shared<UIImageView>();
    load(view, url);
    EXPECT_EQ(requests, 2);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (CGSize{40, 30}));
}

// No file of the process may grow beyond `bytes`: writes past it fail, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Only the soft limit changes, so the destructor can restore it.
        limit.rlim_cur = bytes;
        // Without this the process would be killed instead of seeing the write fail.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_ {};
    void (*previousHandler_)(int) = SIG_DFL;
};

TEST_F(RemoteImageLoaderThreadTest, AFailedDiskWriteLeavesNoPartialFile)
{
    std::string url = local.url("/a.png");
    auto view = std::make_shared<UIImageView>();
    {
        // 16 bytes is shorter than the URL line alone, so every cache write fails.
        FileSizeLimit fullDisk(16);
        ASSERT_TRUE(load(view, url));
    }
    EXPECT_EQ(view->image()->name(), url) << "the picture still shows";
    // Not even the truncated temporary may remain.
    EXPECT_TRUE(std::filesystem::is_empty(RemoteImageLoader::diskFolder()));
    loader.clearMemory();
    EXPECT_EQ(loader.cachedImage(url), nullptr);
}

// A killed process leaves its temporary behind; another process sharing the data folder may be
// writing one at this moment, and other files are not the cache's to remove.
TEST_F(RemoteImageLoaderThreadTest, StaleTemporariesAreRemovedAndNothingElse)
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    const fs::path folder = RemoteImageLoader::diskFolder();
    fs::create_directories(folder);
    auto writeAged = [&](const std::string& name, std::chrono::minutes age) {
        std::ofstream(folder / name) << "partial";
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - age);
    };
    // Both stale names have the temporary form and are an hour old. Among the kept ones, the first
    // is a temporary only a minute old; the rest do not have that form.
    const std::vector<std::string> stale = {"0123456789abcdef.tmp", "0123456789abcdef.4242.tmp"};
    const std::vector<std::string> kept = {"fedcba9876543210.4243.tmp", "notes.tmp", "0123456789abcdef",
                                           "0123456789abcdef.tmp.keep"};
    for (const std::string& name : stale)
        writeAged(name, 60min);
    writeAged(kept[0], 1min);
    for (size_t i = 1; i < kept.size(); ++i)
        writeAged(kept[i], 60min);

    // The load must run the cleanup; the checks follow it.
    ASSERT_TRUE(load(std::make_shared<UIImageView>(), local.url("/a.png")));
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    loader.clearMemory();
    EXPECT_TRUE(loader.cachedImage(local.url("/a.png"))) << "the picture itself was stored";
}

TEST_F(RemoteImageLoaderThreadTest, AViewThatGoesBeforeItsReplyIsSkipped)
{
    auto view = std::make_shared<UIImageView>();
    bool done = false;
    loader.loadImage(view, local.url("/a.png"), placeholder, [&](std::shared_ptr<UIImage> image) {
        done = true;
        EXPECT_TRUE(image);
    });
    // Dropping the only reference before the reply: the callback must still run and receive the
    // image, with no view to fill.
    view.reset();
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return done; }));
}

} // namespace
