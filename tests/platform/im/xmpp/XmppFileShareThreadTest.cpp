// Attachments through the file share of a real Prosody: up with a slot and a PUT, down with a GET
// that stops at the caller's cap.

#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/XmppTransport.h"
#include "platform/ui/ImageCodec.h"
#include "service/im/ProsodyServer.h"

#include "platform/net/LocalServer.h"
#include "support/HeldLink.h"
#include "support/MainLoop.h"
#include "support/Pictures.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <optional>

namespace {

struct Outcome {
    std::mutex mutex;
    bool done = false;
    std::string url;
    Data bytes;
    std::optional<ImError> error;
};

std::shared_ptr<Outcome> upload(XmppTransport& transport, const std::string& file)
{
    auto outcome = std::make_shared<Outcome>();
    transport.upload(file, [outcome](std::string url, std::optional<ImError> error) {
        std::lock_guard lock(outcome->mutex);
        outcome->url = url;
        outcome->error = error;
        outcome->done = true;
    });
    return outcome;
}

// Fetches `url` into `file`; the outcome's bytes are what the file holds once it is done.
std::shared_ptr<Outcome> download(XmppTransport& transport, const std::string& url, const std::string& file,
                                  size_t maxBytes)
{
    auto outcome = std::make_shared<Outcome>();
    transport.download(url, file, maxBytes, [outcome, file](std::optional<ImError> error) {
        std::lock_guard lock(outcome->mutex);
        outcome->bytes = ImAttachmentFiles::read(file).value_or(Data());
        outcome->error = error;
        outcome->done = true;
    });
    return outcome;
}

bool finished(const std::shared_ptr<Outcome>& outcome)
{
    return waitForServer([&] {
        std::lock_guard lock(outcome->mutex);
        return outcome->done;
    });
}

// Whether the outcome is in once the transport has handled everything asked of it so far, and what
// that posted on its thread.
bool answeredAtOnce(XmppTransport& transport, const std::shared_ptr<Outcome>& outcome)
{
    transport.requestsUnderWay();
    transport.requestsUnderWay();
    std::lock_guard lock(outcome->mutex);
    return outcome->done;
}

}  // namespace

TEST(XmppFileShareThreadTest, APictureGoesUpAndComesDownWholeUnlessItPassesTheCap)
{
    TempDataFolder folder;
    ProsodyServer server(folder.path() + "/prosody");
    for (const char* account : {"alice", "bob"})
        ASSERT_EQ(server.createAccount(account, "secret"), std::nullopt);
    ASSERT_EQ(server.start(), std::nullopt);
    XmppParty alice(server.host());
    XmppParty bob(server.host());

    std::string file = folder.path() + "/photo.jpg";
    Data jpeg = jpegPhoto(320, 240, 8, 0.8);
    ASSERT_TRUE(ImAttachmentFiles::write(file, jpeg));

    auto refused = upload(*alice.transport, file);
    ASSERT_TRUE(finished(refused));
    ASSERT_NE(refused->error, std::nullopt) << "not logged in yet";
    EXPECT_EQ(refused->error->code, ImError::NotLoggedIn);

    ASSERT_EQ(alice.login("alice", "secret"), std::nullopt);
    ASSERT_EQ(bob.login("bob", "secret"), std::nullopt);
    auto sent = upload(*alice.transport, file);
    ASSERT_TRUE(finished(sent));
    ASSERT_EQ(sent->error, std::nullopt) << sent->error->description;
    EXPECT_TRUE(sent->url.starts_with("http://127.0.0.1:" + std::to_string(server.httpPort()) + "/")) << sent->url;

    std::string fetchedFile = folder.path() + "/fetched.jpg";
    auto fetched = download(*bob.transport, sent->url, fetchedFile, jpeg.bytes.size());
    ASSERT_TRUE(finished(fetched));
    ASSERT_EQ(fetched->error, std::nullopt) << fetched->error->description;
    EXPECT_EQ(fetched->bytes, jpeg);
    std::optional<Bitmap> picture = ImageCodec::decode(fetched->bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 320);

    // Past the cap nothing is kept: no file, and no piece of one beside it.
    std::string cappedFile = folder.path() + "/capped/photo.jpg";
    std::filesystem::create_directories(folder.path() + "/capped");
    auto capped = download(*bob.transport, sent->url, cappedFile, jpeg.bytes.size() - 1);
    ASSERT_TRUE(finished(capped));
    ASSERT_NE(capped->error, std::nullopt);
    EXPECT_EQ(capped->error->code, ImError::AttachmentFailed);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/capped"));

    // A disk with no room, or no inode for the file or for its folder not made yet, says so (for the
    // screen too), and keeps no piece of the file either.
    if (SmallDisk disk(512 * 1024, 64); disk.mounted()) {
        struct Case {
            const char* name;
            void (SmallDisk::*spoil)();
            std::string file;
        };
        for (const Case& c : {Case{"no room", &SmallDisk::fill, "/photo.jpg"},
                              Case{"no inode", &SmallDisk::useUpInodes, "/photo.jpg"},
                              Case{"no inode for the folder", &SmallDisk::useUpInodes, "/files/photo.jpg"}}) {
            (disk.*c.spoil)();
            auto full = download(*bob.transport, sent->url, disk.path() + c.file, jpeg.bytes.size());
            ASSERT_TRUE(finished(full)) << c.name;
            ASSERT_NE(full->error, std::nullopt) << c.name;
            EXPECT_EQ(full->error->reason, "the disk is full") << c.name << ": " << full->error->description;
            EXPECT_NE(full->error->description.find("the disk is full"), std::string::npos) << full->error->description;
            disk.giveBack();
            EXPECT_TRUE(std::filesystem::is_empty(disk.path())) << c.name << ": nothing is left";
        }
    }

    std::string base = "http://127.0.0.1:" + std::to_string(server.httpPort());
    for (const std::string& bad : {base + "/file_share/nothing/photo.jpg", std::string("file:///etc/passwd")}) {
        auto missing = download(*bob.transport, bad, folder.path() + "/missing.jpg", 1 << 20);
        ASSERT_TRUE(finished(missing));
        EXPECT_NE(missing->error, std::nullopt) << bad;
    }
    auto unreadable = upload(*alice.transport, folder.path() + "/nothing.jpg");
    ASSERT_TRUE(finished(unreadable));
    EXPECT_NE(unreadable->error, std::nullopt);
}

namespace {

struct Fetched {
    std::mutex mutex;
    std::optional<std::optional<ImError>> outcome;

    bool done()
    {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    }
};

std::shared_ptr<Fetched> fetch(XmppFileShare& share, const std::string& url, const std::string& file, size_t maxBytes)
{
    auto fetched = std::make_shared<Fetched>();
    share.get(url, file, maxBytes, [fetched](std::optional<ImError> error) {
        std::lock_guard lock(fetched->mutex);
        fetched->outcome = error;
    });
    return fetched;
}

// Holds the test server's slow answers until the test lets them go.
class Gate {
public:
    // Waits at most `most`; true once the gate is open.
    bool wait(std::chrono::milliseconds most)
    {
        std::unique_lock lock(mutex_);
        return opened_.wait_for(lock, most, [&] { return open_; });
    }
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// `path` answers a byte every 50 ms until the gate opens.
void serveTrickle(LocalServer& local, const std::string& path, Gate& gate)
{
    local.server.Get(path, [&gate](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("image/jpeg", [&gate](size_t, httplib::DataSink& sink) {
            return !gate.wait(std::chrono::milliseconds(50)) && sink.write("t", 1);
        });
    });
}

// alice logged in to a real Prosody through a link that the test can cut and hold, with a picture to
// send.
class XmppUploadThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.createAccount("alice", "secret"), std::nullopt);
        ASSERT_EQ(server.start(), std::nullopt);
        link.emplace(server.port());
        alice.emplace(link->host());
        ASSERT_EQ(alice->login("alice", "secret"), std::nullopt);
        ASSERT_TRUE(ImAttachmentFiles::write(file, jpegPhoto(64, 48, 0, 0.8)));
    }

    // The outcome is the file's address on the server's file share.
    void expectUp(const std::shared_ptr<Outcome>& outcome)
    {
        ASSERT_EQ(outcome->error, std::nullopt) << outcome->error->description;
        EXPECT_TRUE(outcome->url.starts_with("http://127.0.0.1:" + std::to_string(server.httpPort()) + "/"))
            << outcome->url;
    }

    TempDataFolder folder;
    ProsodyServer server{folder.path() + "/prosody"};
    std::optional<HeldLink> link;
    std::optional<XmppParty> alice;
    std::string file = folder.path() + "/photo.jpg";
};

}  // namespace

// A file sent while the connection is being made again waits for it, as a text does: it goes up once
// the session is back, and fails, for a retry, only when the connection does not come back within
// the bound of a send.
TEST_F(XmppUploadThreadTest, AnUploadDuringAReconnectionWaitsForTheConnection)
{
    // The link goes down and the app's resumption is held on its way: the app is reconnecting.
    link->holdEach("<resume");
    link->cut();
    ASSERT_TRUE(waitForServer([&] { return link->held().find("<resume") != std::string::npos; }));
    auto sent = upload(*alice->transport, file);
    EXPECT_FALSE(answeredAtOnce(*alice->transport, sent)) << "waits for the connection";
    link->release();
    ASSERT_TRUE(finished(sent));
    expectUp(sent);

    alice->transport->setTimeBounds({.longestUnacknowledged = std::chrono::seconds(5)});
    link->cut();
    ASSERT_TRUE(waitForServer([&] { return link->held().find("<resume") != std::string::npos; }));
    auto late = upload(*alice->transport, file);
    EXPECT_FALSE(answeredAtOnce(*alice->transport, late)) << "waits for the connection";
    ASSERT_TRUE(finished(late));
    ASSERT_NE(late->error, std::nullopt);
    EXPECT_EQ(late->error->code, ImError::ServerUnreachable) << late->error->description;
}

// A slot asked for when the server went down unanswered is asked for again on the session of its own
// that the restarted server gives, however long the restart takes within the bound of a send.
TEST_F(XmppUploadThreadTest, AnUploadCutOffByARestartedServerGoesUpOnTheNewSession)
{
    link->holdEach("urn:xmpp:http:upload");
    auto sent = upload(*alice->transport, file);
    ASSERT_TRUE(waitForServer([&] { return link->held().find("urn:xmpp:http:upload") != std::string::npos; }));
    link->holdEach("");
    server.kill();
    ASSERT_EQ(server.start(), std::nullopt);
    link->cut();      // the connection whose request was held learns of the restart
    link->release();  // and the next ones pass
    // The restarted server refuses to resume; the app reconnects with a back-off, which on a loaded
    // machine takes close to the slot's own 30 s.
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(sent->mutex);
        return sent->done;
    }, std::chrono::seconds(110)));
    EXPECT_EQ(alice->delegate.sessions(), 2) << "a session of its own after the restart";
    expectUp(sent);
}

// One slow address holds up no other: transfers run side by side, one that stops sending or sends a
// byte now and then ends once less than a kilobyte came within the stall time, and one that never
// ends stops at the cap. Only a whole body leaves a file.
TEST(XmppFileShareThreadTest, AStalledDownloadEndsAndHoldsUpNoOtherAndAnEndlessOneStopsAtTheCap)
{
    using namespace std::chrono_literals;
    TempDataFolder folder;
    Gate gate;
    LocalServer local;
    local.server.Get("/stall.jpg", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("image/jpeg", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0)
                return sink.write("x", 1);
            gate.wait(30s);
            return false;
        });
    });
    serveTrickle(local, "/trickle.jpg", gate);
    local.server.Get("/endless.jpg", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("image/jpeg", [](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'y');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    local.server.Get("/good.jpg", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("abc", "image/jpeg");
    });
    local.start(1);

    const std::string files = folder.path() + "/downloads";
    std::filesystem::create_directories(files);
    const auto stall = 300ms;
    XmppFileShare share(stall);
    auto stalled = fetch(share, local.url("/stall.jpg"), files + "/stall.jpg", 1 << 20);
    auto trickled = fetch(share, local.url("/trickle.jpg"), files + "/trickle.jpg", 1 << 20);
    auto endless = fetch(share, local.url("/endless.jpg"), files + "/endless.jpg", 1 << 20);
    auto good = fetch(share, local.url("/good.jpg"), files + "/good.jpg", 1 << 20);
    ASSERT_TRUE(spinUntil([&] { return good->done(); }));
    EXPECT_FALSE(stalled->done()) << "the good picture did not wait for the stalled one";
    EXPECT_EQ(*good->outcome, std::nullopt);
    EXPECT_EQ(ImAttachmentFiles::read(files + "/good.jpg"), (Data{{'a', 'b', 'c'}}));

    ASSERT_TRUE(spinUntil([&] { return stalled->done() && trickled->done() && endless->done(); }, 20s));
    for (const auto& slow : {stalled, trickled}) {
        ASSERT_NE(*slow->outcome, std::nullopt);
        EXPECT_NE(slow->outcome->value().description.find("less than 1024 bytes moved"), std::string::npos)
            << slow->outcome->value().description;
    }
    ASSERT_NE(*endless->outcome, std::nullopt);
    EXPECT_NE(endless->outcome->value().description.find("larger than"), std::string::npos);
    gate.open();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(files))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"good.jpg"});
}

// The user's uploads have a lane of their own: downloads that hold every one of theirs do not hold
// an upload up.
TEST(XmppFileShareThreadTest, AnUploadNeverWaitsBehindDownloads)
{
    TempDataFolder folder;
    Gate gate;
    LocalServer local;
    serveTrickle(local, "/trickle.jpg", gate);
    std::atomic<bool> uploaded = false;
    local.server.Put("/upload/photo.jpg", [&](const httplib::Request&, httplib::Response& response) {
        uploaded = true;
        response.status = 201;
    });
    local.start(1);

    std::string photo = folder.path() + "/photo.jpg";
    ASSERT_TRUE(ImAttachmentFiles::write(photo, jpegPhoto(64, 48, 0, 0.8)));
    XmppFileShare share;  // the stall time of the app: the trickles outlast the test's waits
    std::vector<std::shared_ptr<Fetched>> trickles;
    for (size_t i = 0; i < XmppFileShare::kDownloadWorkers + 1; ++i)
        trickles.push_back(fetch(share, local.url("/trickle.jpg"), folder.path() + "/t" + std::to_string(i), 1 << 20));
    auto sent = std::make_shared<Outcome>();
    share.put({local.url("/upload/photo.jpg"), {}, "http://files.example/photo.jpg"}, photo,
              [sent](std::string url, std::optional<ImError> error) {
                  std::lock_guard lock(sent->mutex);
                  sent->url = url;
                  sent->error = error;
                  sent->done = true;
              });
    ASSERT_TRUE(finished(sent));
    EXPECT_EQ(sent->error, std::nullopt);
    EXPECT_EQ(sent->url, "http://files.example/photo.jpg");
    EXPECT_TRUE(uploaded);
    for (const auto& trickle : trickles)
        EXPECT_FALSE(trickle->done()) << "the downloads were still under way";
    gate.open();
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(trickles.begin(), trickles.end(), [](const auto& trickle) { return trickle->done(); });
    }, std::chrono::seconds(20)));
}
