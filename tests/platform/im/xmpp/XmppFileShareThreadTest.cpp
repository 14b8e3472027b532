// Attachments through the file share of a real Prosody: up with a slot and a PUT, down with a GET
// that stops at the caller's cap.

#include "platform/im/ImAttachmentFiles.h"
#include "platform/im/XmppTransport.h"
#include "platform/media/ImageCodec.h"
#include "service/im/ProsodyServer.h"

#include "support/Pictures.h"
#include "support/TempDataFolder.h"
#include "support/XmppParty.h"

#include <gtest/gtest.h>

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

std::shared_ptr<Outcome> download(XmppTransport& transport, const std::string& url, size_t maxBytes)
{
    auto outcome = std::make_shared<Outcome>();
    transport.download(url, maxBytes, [outcome](Data bytes, std::optional<ImError> error) {
        std::lock_guard lock(outcome->mutex);
        outcome->bytes = std::move(bytes);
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

    auto fetched = download(*bob.transport, sent->url, jpeg.bytes.size());
    ASSERT_TRUE(finished(fetched));
    ASSERT_EQ(fetched->error, std::nullopt) << fetched->error->description;
    EXPECT_EQ(fetched->bytes, jpeg);
    std::optional<Bitmap> picture = ImageCodec::decode(fetched->bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 320);

    auto capped = download(*bob.transport, sent->url, jpeg.bytes.size() - 1);
    ASSERT_TRUE(finished(capped));
    ASSERT_NE(capped->error, std::nullopt);
    EXPECT_EQ(capped->error->code, ImError::AttachmentFailed);
    EXPECT_TRUE(capped->bytes.bytes.empty());

    std::string base = "http://127.0.0.1:" + std::to_string(server.httpPort());
    for (const std::string& bad : {base + "/file_share/nothing/photo.jpg", std::string("file:///etc/passwd")}) {
        auto missing = download(*bob.transport, bad, 1 << 20);
        ASSERT_TRUE(finished(missing));
        EXPECT_NE(missing->error, std::nullopt) << bad;
    }
    auto unreadable = upload(*alice.transport, folder.path() + "/nothing.jpg");
    ASSERT_TRUE(finished(unreadable));
    EXPECT_NE(unreadable->error, std::nullopt);
}
