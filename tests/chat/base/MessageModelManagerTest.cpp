/*
 * Tests how MessageModelManager turns an IM message into the MessageModel a chat row shows. It
 * covers which side and name a model gets, the concierge's avatar and name from the extension,
 * text with faces and link objects, image, video, location and voice bodies, and status read live
 * from the message. The fixture resets the shared IM client, sets the customer-service image host,
 * logs in as the traveller and writes a 120 × 90 PNG thumbnail into a temporary folder. Helpers
 * build a message from a body and an extension, and build a picture attachment. The last tests
 * build models on another queue while statuses change, then parse JSON strings.
 */
#include "chat/base/MessageModelManager.h"

#include "core/base/AppConfig.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImCommandBody.h"
#include "platform/im/ImFileBody.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImVideoBody.h"
#include "platform/im/ImVoiceBody.h"
#include "support/MainLoop.h"
#include "support/TempDataFolder.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The concierge account from the app configuration. Its messages take their avatar and name from
// the extension rather than from the sender.
const std::string concierge(AppConfig::conciergeAccount);
const std::string traveller = "traveller1";

class MessageModelManagerTest : public ::testing::Test {
protected:
    // The shared client is reset before the login, so every test starts logged in as the traveller
    // with no contacts set.
    void SetUp() override
    {
        ImClient::shared().reset();
        AppConfig::setCustomerServiceImageHost("http://cs.example");
        logIn(traveller);
        thumbnail = dataFolder.path() + "/thumb.png";
        // A real PNG is written so that thumbnailImage can load it and report its 120 × 90 size.
        std::ofstream(thumbnail, std::ios::binary) << pngBytes(120, 90);
    }

    void TearDown() override
    {
        ImClient::shared().reset();
        // The image host set in SetUp is undone here, so later tests see the default hosts.
        AppConfig::resetHosts();
    }

    static void logIn(const std::string& account)
    {
        ImClient::shared().chatService().loginAsync(account, "secret", {});
        // The login completes later, so spinUntil runs the loop until it has finished and fails
        // the test if it never does.
        ASSERT_TRUE(spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); }));
    }

    static std::shared_ptr<ImMessage> message(const std::string& sender, std::shared_ptr<ImMessageBody> body,
                                              Value extension = {})
    {
        // The conversation is the concierge when the traveller sends, and the traveller otherwise.
        auto m = std::make_shared<ImMessage>(sender == traveller ? concierge : traveller,
                                             std::vector<std::shared_ptr<ImMessageBody>> { std::move(body) });
        // Every message gets the id m1, which the status test reads back.
        m->setId("m1");
        m->setSender(sender);
        m->setExtension(std::move(extension));
        return m;
    }

    static std::shared_ptr<MessageModel> text(const std::string& sender, const std::string& text, Value extension = {})
    {
        return MessageModelManager::modelWithMessage(message(sender, std::make_shared<ImTextBody>(text), std::move(extension)));
    }

    // One attachment serves the image, video and file bodies. Its 1200 × 900 media size differs
    // from its 120 × 90 thumbnail size, so tests can tell which one a model reports.
    ImAttachment picture() const
    {
        ImAttachment attachment;
        attachment.localFile = "/data/full.jpg";
        attachment.thumbnailFile = thumbnail;
        attachment.remoteUrl = "http://files.example/full.jpg";
        attachment.mediaSize = CGSizeMake(1200, 900);
        attachment.thumbSize = CGSizeMake(120, 90);
        return attachment;
    }

    TempDataFolder dataFolder;
    std::string thumbnail;
};

TEST_F(MessageModelManagerTest, SideAndNameComeFromTheSenderAndTheLogin)
{
    auto own = text(traveller, "hi");
    // isSender compares the sender with the logged-in account, which is why SetUp logs in first.
    EXPECT_TRUE(own->isSender());
    EXPECT_EQ(own->username(), traveller);
    EXPECT_EQ(own->headImageURL(), "");

    auto other = text("someone_else", "hi");
    EXPECT_FALSE(other->isSender());
    EXPECT_EQ(other->username(), "someone_else");
    EXPECT_EQ(other->headImageURL(), "");

    // In a group the member who wrote it counts, not the group.
    auto inGroup = message("group7", std::make_shared<ImTextBody>("hi"));
    // In a group chat the group sender, not the message's sender, decides the side and the name,
    // while messageType reports the group.
    inGroup->setChatType(ImChat::Group);
    inGroup->setGroupSender(traveller);
    auto groupModel = MessageModelManager::modelWithMessage(inGroup);
    EXPECT_TRUE(groupModel->isSender());
    EXPECT_EQ(groupModel->username(), traveller);
    EXPECT_EQ(groupModel->messageType(), ImChat::Group);

    // After the logout no account matches, so even the traveller's own message shows on the other
    // side.
    ImClient::shared().chatService().logoutAsync(false, {});
    ASSERT_TRUE(spinUntil([] { return !ImClient::shared().chatService().isLoggedIn(); }));
    EXPECT_FALSE(text(traveller, "hi")->isSender());
}

TEST_F(MessageModelManagerTest, ConciergeAgentNameAndAvatarFromTheWeichatExtension)
{
    // Builds the extension shape that nests avatar and userNickname under weichat and then agent.
    auto agent = [](Value avatar) {
        return Value::dictionary({ { "weichat", Value::dictionary({ { "agent",
                   Value::dictionary({ { "avatar", std::move(avatar) }, { "userNickname", "小王" } }) } }) } });
    };
    auto model = text(concierge, "您好", agent("/2026/06/a.png"));
    // A relative avatar path is appended to the image host after an ossimages segment.
    EXPECT_EQ(model->headImageURL(), "http://cs.example/ossimages/2026/06/a.png");
    EXPECT_EQ(model->username(), "小王");
    EXPECT_FALSE(model->isSender());

    // Space and Chinese are encoded from UTF-8; what is already encoded stays as it is.
    EXPECT_EQ(text(concierge, "x", agent("/a b/头像.png"))->headImageURL(),
              "http://cs.example/ossimages/a%20b/%E5%A4%B4%E5%83%8F.png");
    // Existing percent escapes, the query and the fragment are kept rather than encoded a second
    // time.
    EXPECT_EQ(text(concierge, "x", agent("/a%20b/x.png?s=1#top"))->headImageURL(),
              "http://cs.example/ossimages/a%20b/x.png?s=1#top");
    // Characters not allowed in a URL are each percent-encoded.
    EXPECT_EQ(text(concierge, "x", agent("/\"<{|}>\\^`"))->headImageURL(),
              "http://cs.example/ossimages/%22%3C%7B%7C%7D%3E%5C%5E%60");
}

TEST_F(MessageModelManagerTest, ConciergeWithoutWeichatFallsBackToTheKeeperMembers)
{
    // An empty weichat dictionary has no agent, so keeper_avatar and keeper_nickname are used. The
    // space in the avatar is still encoded.
    auto keeper = Value::dictionary({ { "weichat", Value::Dictionary {} },
                                      { "keeper_avatar", "http://img.example/k 1.png" },
                                      { "keeper_nickname", "老李" } });
    auto model = text(concierge, "x", keeper);
    EXPECT_EQ(model->headImageURL(), "http://img.example/k%201.png");  // no host in front
    EXPECT_EQ(model->username(), "老李");
}

TEST_F(MessageModelManagerTest, ExtensionValuesOfTheWrongTypeOrMissingCountAsAbsent)
{
    struct Case {
        const char* what;
        Value extension;
        std::string avatar;
        std::string name;
    };
    // In each case a value is missing or of the wrong kind, and such a value counts as absent. A
    // weichat that is no dictionary still lets keeper_nickname through.
    const Case cases[] = {
        { "no extension", Value(), "", "" },
        { "weichat a string", Value::dictionary({ { "weichat", "agent" }, { "keeper_nickname", "老李" } }), "", "老李" },
        { "agent an array", Value::dictionary({ { "weichat", Value::dictionary({ { "agent", Value::array({ 1 }) } }) } }), "", "" },
        { "missing avatar path", Value::dictionary({ { "weichat", Value::dictionary({ { "agent",
              Value::dictionary({ { "userNickname", "小王" } }) } }) } }), "", "小王" },
        { "avatar and name numbers", Value::dictionary({ { "weichat", Value::dictionary({ { "agent",
              Value::dictionary({ { "avatar", 42 }, { "userNickname", 7 } }) } }) } }), "", "" },
        { "keeper values of the wrong type", Value::dictionary({ { "keeper_avatar", Value::array({}) },
              { "keeper_nickname", Value::null() } }), "", "" },
    };
    for (const auto& c : cases) {
        auto model = text(concierge, "x", c.extension);
        EXPECT_EQ(model->headImageURL(), c.avatar) << c.what;
        EXPECT_EQ(model->username(), c.name) << c.what;
    }
}

TEST_F(MessageModelManagerTest, TextShowsFacesAndTheBackEndsLinkObjects)
{
    struct Case {
        const char* text;
        std::string content;
        std::string talkUrl;
    };
    // In plain text, codes become faces. A JSON object with content and url becomes its content
    // plus a trailing label, and its link. An empty or non-string url gives neither the label nor
    // a link, and a numeric content is shown as text. An object with neither member, arrays and
    // text that cannot be parsed stay as typed.
    const Case cases[] = {
        { "[:D]", "😃", "" },
        { "看 [(F)] 吧", "看 🌹 吧", "" },
        { R"({"content":"看看这个","url":"http://m.example/p/1"})", "看看这个详情", "http://m.example/p/1" },
        { R"({"content":"看看这个","url":""})", "看看这个", "" },
        { R"({"content":"[:D]","url":7})", "😃", "" },
        { R"({"content":42})", "42", "" },
        { R"({"url":"http://m.example/p/2"})", "详情", "http://m.example/p/2" },
        { "{}", "{}", "" },
        { "[]", "[]", "" },
        { "[1, 2]", "[1, 2]", "" },
        { "{broken", "{broken", "" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        auto model = text("someone_else", c.text);
        EXPECT_EQ(model->type(), ImMessageBodyType::Text);
        EXPECT_EQ(model->content(), c.content) << c.text;
        EXPECT_EQ(model->talkUrl(), c.talkUrl) << c.text;
    }
}

TEST_F(MessageModelManagerTest, ImagesShowTheThumbnailOwnOrTheRemotePictureOtherwise)
{
    // On the own side, the model has the full picture and the thumbnail but no remote URL.
    auto own = MessageModelManager::modelWithMessage(message(traveller, std::make_shared<ImImageBody>(picture())));
    EXPECT_EQ(own->type(), ImMessageBodyType::Image);
    EXPECT_EQ(own->size(), CGSizeMake(1200, 900));
    EXPECT_EQ(own->thumbnailSize(), CGSizeMake(120, 90));
    EXPECT_EQ(own->localPath(), "/data/full.jpg");
    ASSERT_NE(own->thumbnailImage(), nullptr);
    EXPECT_EQ(own->thumbnailImage()->size(), CGSizeMake(120, 90));
    ASSERT_NE(own->image(), nullptr);
    EXPECT_EQ(own->imageRemoteURL(), "");

    // The remote picture is a contact's only, and only while its thumbnail has not failed.
    ImClient::shared().chatService().setContacts({concierge});
    // Once the concierge is a contact, its image has a thumbnail but no local picture, and shows
    // the remote URL.
    auto other = MessageModelManager::modelWithMessage(message(concierge, std::make_shared<ImImageBody>(picture())));
    EXPECT_NE(other->thumbnailImage(), nullptr);
    EXPECT_EQ(other->image(), nullptr);
    EXPECT_EQ(other->imageRemoteURL(), "http://files.example/full.jpg");
    // A sender who is not a contact gets no remote URL.
    EXPECT_EQ(MessageModelManager::modelWithMessage(message("someone_else", std::make_shared<ImImageBody>(picture())))
                  ->imageRemoteURL(),
              "");
    ImAttachment failed = picture();
    failed.thumbnailStatus = ImDownloadStatus::Failed;
    // A failed thumbnail download also withholds the remote URL.
    EXPECT_EQ(MessageModelManager::modelWithMessage(message(concierge, std::make_shared<ImImageBody>(failed)))->imageRemoteURL(), "");

    ImAttachment missing = picture();
    // A thumbnail path with no file behind it leaves both images null.
    missing.thumbnailFile = dataFolder.path() + "/absent.png";
    auto withoutThumbnail = MessageModelManager::modelWithMessage(message(traveller, std::make_shared<ImImageBody>(missing)));
    EXPECT_EQ(withoutThumbnail->thumbnailImage(), nullptr);
    EXPECT_EQ(withoutThumbnail->image(), nullptr);
}

TEST_F(MessageModelManagerTest, VideoRowsShowTheThumbnailFile)
{
    // A video row takes the thumbnail file as its local path, reports the media size for both
    // sizes, and uses the thumbnail as its image.
    auto model = MessageModelManager::modelWithMessage(message("someone_else", std::make_shared<ImVideoBody>(picture())));
    EXPECT_EQ(model->type(), ImMessageBodyType::Video);
    EXPECT_EQ(model->localPath(), thumbnail);
    EXPECT_EQ(model->size(), CGSizeMake(1200, 900));
    EXPECT_EQ(model->thumbnailSize(), CGSizeMake(1200, 900));
    ASSERT_NE(model->thumbnailImage(), nullptr);
    EXPECT_EQ(model->image(), model->thumbnailImage());
}

TEST_F(MessageModelManagerTest, LocationRowsCarryThePlace)
{
    // The location body's latitude, longitude and address pass straight into the model.
    auto body = std::make_shared<ImLocationBody>(ImLocationContent(35.0116, 135.7681, "京都市东山区"));
    auto model = MessageModelManager::modelWithMessage(message("someone_else", body));
    EXPECT_EQ(model->type(), ImMessageBodyType::Location);
    EXPECT_EQ(model->address(), "京都市东山区");
    EXPECT_DOUBLE_EQ(model->latitude(), 35.0116);
    EXPECT_DOUBLE_EQ(model->longitude(), 135.7681);
}

TEST_F(MessageModelManagerTest, VoiceWithoutExtensionIsMarkedUnplayedAndStored)
{
    ImAttachment voice;
    voice.localFile = "/data/v.amr";
    voice.remoteUrl = "http://files.example/v.amr";
    voice.durationSeconds = 7;
    auto make = [&](Value extension) {
        auto m = message("someone_else", std::make_shared<ImVoiceBody>(voice), std::move(extension));
        return m;
    };
    std::vector<Value> saved;
    // The saver records every extension the message writes back, so the size of saved counts the
    // writes.
    auto recordSaves = [&saved](const std::shared_ptr<ImMessage>& m) {
        m->setExtensionSaver([&saved](const std::string&, const Value& extension) {
            saved.push_back(extension);
            return true;
        });
    };

    // A voice message without an extension is given isPlayed false, and that extension is saved
    // exactly once.
    auto fresh = make(Value());
    recordSaves(fresh);
    auto model = MessageModelManager::modelWithMessage(fresh);
    EXPECT_EQ(model->type(), ImMessageBodyType::Voice);
    EXPECT_FALSE(model->isPlayed());
    EXPECT_FALSE(model->isPlaying());
    EXPECT_EQ(model->time(), 7);
    EXPECT_EQ(model->localPath(), "/data/v.amr");
    EXPECT_EQ(model->remotePath(), "http://files.example/v.amr");
    ASSERT_NE(model->chatVoice(), nullptr);
    EXPECT_EQ(model->chatVoice()->localFile(), "/data/v.amr");
    EXPECT_EQ(fresh->extension(), Value::dictionary({ { "isPlayed", false } }));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], Value::dictionary({ { "isPlayed", false } }));

    // An extension without the member is left as it is, and nothing is written.
    auto other = make(Value::dictionary({ { "weichat", Value::Dictionary {} } }));
    // An extension that lacks isPlayed is left untouched and not saved, so the count stays at one.
    recordSaves(other);
    EXPECT_FALSE(MessageModelManager::modelWithMessage(other)->isPlayed());
    EXPECT_EQ(other->extension(), Value::dictionary({ { "weichat", Value::Dictionary {} } }));
    EXPECT_EQ(saved.size(), 1u);

    // An existing isPlayed true is read as played.
    EXPECT_TRUE(MessageModelManager::modelWithMessage(make(Value::dictionary({ { "isPlayed", true } })))->isPlayed());
}

TEST_F(MessageModelManagerTest, FileAndCommandMessagesGetOnlyTheCommonFields)
{
    ImAttachment file = picture();
    // File and command bodies get only the sender, the type and the body. The local path, content
    // and thumbnail stay empty even though the file attachment holds them.
    for (auto body : std::vector<std::shared_ptr<ImMessageBody>> { std::make_shared<ImFileBody>(file),
                                                                  std::make_shared<ImCommandBody>("typing") }) {
        auto model = MessageModelManager::modelWithMessage(message("someone_else", body));
        EXPECT_EQ(model->type(), body->bodyType());
        EXPECT_EQ(model->messageBody(), body);
        EXPECT_EQ(model->username(), "someone_else");
        EXPECT_EQ(model->localPath(), "");
        EXPECT_EQ(model->content(), "");
        EXPECT_EQ(model->thumbnailImage(), nullptr);
    }
}

TEST_F(MessageModelManagerTest, StatusAndIdFollowTheMessageWithoutANewModel)
{
    auto m = message(traveller, std::make_shared<ImTextBody>("hi"));
    // The read flag comes from the message's local read state.
    m->setReadLocally(true);
    auto model = MessageModelManager::modelWithMessage(m);
    EXPECT_TRUE(model->isRead());
    EXPECT_EQ(model->status(), ImDeliveryState::Pending);
    // The status is read from the message each time, so a delivery change after the model is built
    // shows through the same model.
    m->setDelivery(ImDeliveryState::Failed);
    EXPECT_EQ(model->status(), ImDeliveryState::Failed);
    EXPECT_EQ(model->messageId(), "m1");
    EXPECT_EQ(model->message(), m);

    // A null message still gives a model, with pending status, an empty id and no message.
    auto empty = MessageModelManager::modelWithMessage(nullptr);
    EXPECT_EQ(empty->status(), ImDeliveryState::Pending);
    EXPECT_EQ(empty->messageId(), "");
    EXPECT_EQ(empty->message(), nullptr);
}

// The chat screen builds rows on its own queue while the main thread sees the same messages change.
TEST_F(MessageModelManagerTest, ModelsBuiltOnTheChatQueueThreadWhileMessagesChange)
{
    std::vector<std::shared_ptr<ImMessage>> messages;
    for (int i = 0; i < 200; ++i)
        messages.push_back(message(i % 2 ? traveller : concierge, std::make_shared<ImVoiceBody>(ImAttachment {})));
    std::vector<std::shared_ptr<MessageModel>> models(messages.size());
    std::atomic<bool> built { false };
    {
        DispatchQueue queue("chat rows");
        queue.async([&] {
            for (size_t i = 0; i < messages.size(); ++i)
                models[i] = MessageModelManager::modelWithMessage(messages[i]);
            built = true;
        });
        // The main thread keeps setting deliveries while it waits, so its writes overlap the
        // queue's model building until the flag is set.
        ASSERT_TRUE(spinUntil([&] {
            for (const auto& m : messages)
                m->setDelivery(ImDeliveryState::Delivered);
            return built.load();
        }));
    }
    for (size_t i = 0; i < messages.size(); ++i) {
        // Every model shows the last delivery, and every message ends with exactly the isPlayed
        // default.
        EXPECT_EQ(models[i]->status(), ImDeliveryState::Delivered);
        EXPECT_EQ(messages[i]->extension(), Value::dictionary({ { "isPlayed", false } }));
    }
}

TEST_F(MessageModelManagerTest, JsonStringReadsIntoAValue)
{
    MessageModelManager manager;
    // Valid JSON parses into a dictionary value, while empty or broken text gives nil.
    EXPECT_EQ(manager.dictionaryWithJsonString3(R"({"a":1})"), Value::dictionary({ { "a", 1 } }));
    EXPECT_TRUE(manager.dictionaryWithJsonString3("").isNil());
    EXPECT_TRUE(manager.dictionaryWithJsonString3("{oops").isNil());
}

}  // namespace
