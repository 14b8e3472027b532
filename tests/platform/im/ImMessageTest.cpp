/*
 * Checks message bodies and messages. Bodies built from typed content objects report their fields
 * and rebuild content objects from their current attachment. Each body kind keeps a fixed number
 * and attachment flag across clone. A message clone is deep. Extension saving goes through an
 * injected saver callback. A stored extension string is parsed only when read and goes back
 * unchanged until it is replaced. Cross-thread writes must leave the last values visible.
 */
#include "platform/im/ImCommandBody.h"
#include "platform/im/ImFileBody.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImVideoBody.h"
#include "platform/im/ImVoiceBody.h"
#include "support/ValuePrinter.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Fixes compressionQuality at 0.6, so the test can check that the image body keeps the very
// options object handed in with its content.
class FixedQuality : public ImImageOptions {
public:
    double compressionQuality() const override { return 0.6; }
};

TEST(ImMessageTest, BodiesMadeFromContentsGiveTheContentBackWithTheCurrentFile)
{
    // The voice content starts with an empty local path, so the file name seen later can only come
    // from the attachment update below.
    ImVoiceBody voice(ImVoiceContent("", "audio", 7));
    EXPECT_EQ(voice.bodyType(), ImMessageBodyType::Voice);
    EXPECT_EQ(voice.durationSeconds(), 7);
    // updateAttachment edits the body's attachment through a callback; contentObject must show the
    // new file afterwards, so content objects are built from current state, not kept from
    // construction.
    voice.updateAttachment([](ImAttachment& attachment) {
        attachment.localFile = "/data/a.amr";
        attachment.downloadStatus = ImDownloadStatus::Succeeded;
    });
    auto voiceContent = std::dynamic_pointer_cast<ImVoiceContent>(voice.contentObject());
    ASSERT_TRUE(voiceContent);
    EXPECT_EQ(voiceContent->localFile(), "/data/a.amr") << "a downloaded file shows in later content objects";
    EXPECT_EQ(voiceContent->displayName(), "audio");
    EXPECT_EQ(voiceContent->duration(), 7);

    auto picture = std::make_shared<UIImage>("photo", CGSize{640, 480}, 1, true);
    ImImageBody image(ImImageContent(picture, "image", std::make_shared<FixedQuality>()));
    EXPECT_EQ(image.mediaSize(), (CGSize{640, 480}));
    EXPECT_EQ(image.displayName(), "image");
    EXPECT_EQ(image.sourceImage(), picture);
    ASSERT_TRUE(image.options());
    EXPECT_EQ(image.options()->compressionQuality(), 0.6);
    // No thumbnail has been fetched for a body made from local content, so its status starts as
    // NotStarted.
    EXPECT_EQ(image.thumbnailStatus(), ImDownloadStatus::NotStarted);

    ImVideoBody video(ImVideoContent("/tmp/v.mp4", "video.mp4"));
    EXPECT_EQ(video.localFile(), "/tmp/v.mp4");
    EXPECT_EQ(std::dynamic_pointer_cast<ImVideoContent>(video.contentObject())->displayName(), "video.mp4");

    ImLocationBody location(ImLocationContent(31.23, 121.47, "上海"));
    EXPECT_EQ(location.latitude(), 31.23);
    EXPECT_EQ(location.longitude(), 121.47);
    EXPECT_EQ(location.address(), "上海");
    // A location carries only coordinates and an address, never an attachment, matching kind 4 in
    // the next test.
    EXPECT_FALSE(location.hasAttachment());

    ImTextBody text(ImTextContent("[:D] hi"));
    EXPECT_EQ(std::dynamic_pointer_cast<ImTextContent>(text.contentObject())->text(), "[:D] hi");
}

TEST(ImMessageTest, KindNumbersAreTheStoredOnes)
{
    // Each pair is a body and the integer its bodyType must convert to; any change to these enum
    // values shows up here as a failure.
    const std::vector<std::pair<std::shared_ptr<ImMessageBody>, int64_t>> cases = {
        {std::make_shared<ImTextBody>("t"), 1},
        {std::make_shared<ImImageBody>(ImAttachment{}), 2},
        {std::make_shared<ImVideoBody>(ImAttachment{}), 3},
        {std::make_shared<ImLocationBody>(ImLocationContent(0, 0, "")), 4},
        {std::make_shared<ImVoiceBody>(ImAttachment{}), 5},
        {std::make_shared<ImFileBody>(ImAttachment{}), 6},
        {std::make_shared<ImCommandBody>("refresh"), 7},
    };
    for (const auto& [body, number] : cases) {
        EXPECT_EQ(static_cast<int64_t>(body->bodyType()), number);
        // The clone must keep the kind, so clone cannot fall back to a generic body.
        EXPECT_EQ(body->clone()->bodyType(), body->bodyType()) << number;
        // Only image, video, voice and file (2, 3, 5, 6) carry attachments; text, location and
        // command report none.
        EXPECT_EQ(body->hasAttachment(), number == 2 || number == 3 || number == 5 || number == 6) << number;
    }
}

TEST(ImMessageTest, CloneIsIndependentOfTheOriginal)
{
    ImMessage message("corvel_customerservice", {std::make_shared<ImVoiceBody>(ImVoiceContent("/a.amr", "audio", 3))});
    message.setId("m1");
    message.setExtension(Value::dictionary({{"isPlayed", false}}));
    message.setDelivery(ImDeliveryState::Delivering);
    // A new message has no sender side yet, so its conversation is taken from the receiver given
    // to the constructor.
    EXPECT_EQ(message.conversationId(), "corvel_customerservice") << "a new message's conversation is its receiver";

    // The copy's delivery, its extension and the attachment of a body reached through bodies() are
    // all changed, and the original must keep all three, so the bodies are copied, not shared.
    auto copy = message.clone();
    copy->setDelivery(ImDeliveryState::Failed);
    copy->setExtension(Value::dictionary({{"isPlayed", true}}));
    copy->bodies()[0]->updateAttachment([](ImAttachment& attachment) { attachment.localFile = "/b.amr"; });

    EXPECT_EQ(copy->id(), "m1");
    EXPECT_EQ(message.delivery(), ImDeliveryState::Delivering);
    EXPECT_EQ(message.extension(), Value::dictionary({{"isPlayed", false}}));
    EXPECT_EQ(message.bodies()[0]->localFile(), "/a.amr");
}

TEST(ImMessageTest, SaveExtensionWritesThroughTheSaverOnlyWhenStored)
{
    ImMessage message("peer", {std::make_shared<ImTextBody>("x")});
    message.setId("m1");
    // With no saver set there is nowhere to write, and saveExtension returns false.
    EXPECT_FALSE(message.saveExtension()) << "a message that is stored nowhere cannot be saved";

    std::vector<std::pair<std::string, Value>> saved;
    bool storeWorks = true;
    // The saver gets the message id and current extension, and its bool becomes saveExtension's
    // result; storeWorks lets the test flip that result between calls.
    message.setExtensionSaver([&](const std::string& id, const Value& extension) {
        saved.emplace_back(id, extension);
        return storeWorks;
    });
    message.setExtension(Value::dictionary({{"isPlayed", true}}));
    EXPECT_TRUE(message.saveExtension());
    storeWorks = false;
    EXPECT_FALSE(message.saveExtension()) << "a failed write is reported";
    // The failing call still reaches the saver, so both writes are recorded; the first holds id m1
    // and the dictionary set just before it.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], (std::pair<std::string, Value>{"m1", Value::dictionary({{"isPlayed", true}})}));
}

// A stored extension is read when something asks: every road that reads it sees it, a change of
// the state leaves it as stored, and one replaced goes to the store as replaced.
TEST(ImMessageTest, AStoredExtensionIsReadWhenAskedAndStoredBackAsItWas)
{
    const std::string stored = R"({"weichat":{"agent":{"userNickname":"小王"}}})";
    // The parsed form of the stored text, used for every comparison below.
    const Value read = Value::fromJson(stored);
    ImMessage message("peer", {std::make_shared<ImTextBody>("x")});
    message.setStoredExtension(stored);
    message.setDelivery(ImDeliveryState::Delivered);
    // stateForStoring's second member is the extension text; while nothing has parsed it, the
    // stored string comes back byte for byte even after a delivery change.
    EXPECT_EQ(message.stateForStoring().second, stored) << "unread, it goes back as the store had it";

    bool sawIt = false;
    // updateState must hand the callback the parsed extension; if it saw none, a write through the
    // state would drop the stored extension.
    message.updateState([&](ImMessage::State& state) { sawIt = state.extension == read; });
    EXPECT_TRUE(sawIt) << "a change of the state sees the stored extension (a voice must not take it for none)";
    EXPECT_EQ(message.extension(), read);
    EXPECT_EQ(message.state().extension, read);
    EXPECT_EQ(message.clone()->extension(), read);
    EXPECT_EQ(message.delivery(), ImDeliveryState::Delivered);

    ImMessage unread("peer", {std::make_shared<ImTextBody>("x")});
    unread.setStoredExtension(stored);
    // A clone taken while the text is still unparsed must carry the text and parse it on its own
    // read.
    EXPECT_EQ(unread.clone()->extension(), read) << "a copy made before any read reads it too";
    unread.setExtension(Value::dictionary({{"isPlayed", true}}));
    // After setExtension the new value is serialised, here the one-key dictionary as compact JSON.
    EXPECT_EQ(unread.stateForStoring().second, R"({"isPlayed":true})");
    // Clearing the stored text leaves nothing to store and extension() reads as nil.
    unread.setStoredExtension(std::nullopt);
    EXPECT_EQ(unread.stateForStoring().second, std::nullopt) << "none stored, none read";
    EXPECT_TRUE(unread.extension().isNil());
}

TEST(ImMessageTest, StateChangesFromAnotherThreadAreSafe)
{
    // Shared ownership lets the writer thread hold the message while the main thread reads it.
    auto message = std::make_shared<ImMessage>("peer", std::vector<std::shared_ptr<ImMessageBody>>{
                                                             std::make_shared<ImImageBody>(ImAttachment{})});
    std::thread writer([message] {
        for (int i = 0; i < 200; ++i) {
            // The writer alternates delivery and writes increasing extension values and thumbnail
            // names while the main thread reads the same fields, so message and body must guard
            // their own state.
            message->setDelivery(i % 2 ? ImDeliveryState::Delivered : ImDeliveryState::Delivering);
            message->setReadAcknowledged(true);
            message->setExtension(Value::dictionary({{"n", i}}));
            message->bodies()[0]->updateAttachment([i](ImAttachment& a) { a.thumbnailFile = std::to_string(i); });
        }
    });
    for (int i = 0; i < 200; ++i) {
        (void)message->delivery();
        (void)message->extension();
        (void)message->bodies()[0]->thumbnailFile();
    }
    writer.join();
    // After join the writer's last pass, i = 199, must be what every field shows.
    EXPECT_TRUE(message->readAcknowledged());
    EXPECT_EQ(message->extension()["n"], Value(199));
    EXPECT_EQ(message->bodies()[0]->thumbnailFile(), "199");
}

}  // namespace
