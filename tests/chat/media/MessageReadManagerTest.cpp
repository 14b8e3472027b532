/*
 * Checks how the shared MessageReadManager starts and stops voice messages.
 * prepareMessageAudioModel takes a tapped row and passes the previously playing row and the new
 * one to a completion. It returns whether playback starts. The first play of a message whose
 * extension has isPlayed false writes that flag back through the message's extension saver, once,
 * and keeps the other keys. Because the manager is a singleton, TearDown stops any row a test left
 * playing.
 */
#include "chat/media/MessageReadManager.h"

#include "chat/voice/ChatDeviceManager.h"
#include "platform/im/ImVoiceBody.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A voice row whose message saves its extension into `saved`.
std::shared_ptr<MessageModel> voiceRow(Value extension, std::vector<Value>* saved)
{
    auto body = std::make_shared<ImVoiceBody>(ImVoiceContent("/nowhere/voice.amr", "audio", 3));
    auto message = std::make_shared<ImMessage>("me", std::vector<std::shared_ptr<ImMessageBody>>{body});
    message->setId("m1");
    message->setExtension(std::move(extension));
    // The saver records every value written and reports success, so the tests count writes by the
    // size of saved.
    message->setExtensionSaver([saved](const std::string&, const Value& value) {
        saved->push_back(value);
        return true;
    });
    auto model = std::make_shared<MessageModel>();
    model->setType(ImMessageBodyType::Voice);
    model->setMessage(message);
    model->setMessageBody(body);
    return model;
}

class MessageReadManagerTest : public ::testing::Test {
protected:
    void TearDown() override { manager.stopMessageAudioModel(); }

    // Taps `model`'s row; the rows the completion names, "-" for none.
    std::string tap(const std::shared_ptr<MessageModel>& model, bool& starts)
    {
        std::string changed = "not called";
        // The completion may never run, which is why changed starts as "not called"; a null row
        // prints as "-".
        starts = manager.prepareMessageAudioModel(model, [&](auto previous, auto current) {
            changed = std::string(previous ? previous->messageId() : "-") + " " + (current ? current->messageId() : "-");
        });
        return changed;
    }

    MessageReadManager& manager = MessageReadManager::defaultManager();
    std::vector<Value> saved;
};

TEST_F(MessageReadManagerTest, FirstPlayMarksTheMessagePlayedOnce)
{
    auto row = voiceRow(Value::Dictionary{{"isPlayed", false}, {"weichat", "kept"}}, &saved);
    bool starts = false;
    // Nothing was playing, so the previous row is "-" and the current one is m1.
    EXPECT_EQ(tap(row, starts), "- m1");
    EXPECT_TRUE(starts);
    EXPECT_TRUE(row->isPlaying());
    EXPECT_TRUE(row->isPlayed());
    ASSERT_EQ(saved.size(), 1u);
    // Only isPlayed flips; the other key survives the save.
    EXPECT_EQ(saved[0], (Value::Dictionary{{"isPlayed", true}, {"weichat", "kept"}}));
    EXPECT_EQ(manager.audioMessageModel(), row);

    // Stopping returns the row that was playing and clears audioMessageModel.
    EXPECT_EQ(manager.stopMessageAudioModel(), row) << "the end of the play";
    EXPECT_FALSE(row->isPlaying());
    EXPECT_FALSE(manager.audioMessageModel());
    // The stop cleared the model, so previous is "-" again; isPlayed is already true, so nothing
    // more is saved.
    EXPECT_EQ(tap(row, starts), "- m1");
    EXPECT_EQ(saved.size(), 1u) << "later plays write nothing";
}

TEST_F(MessageReadManagerTest, SecondTapStopsAndAnotherRowTakesOver)
{
    auto first = voiceRow(Value::Dictionary{{"isPlayed", true}}, &saved);
    auto second = voiceRow(Value(), &saved);
    second->message()->setId("m2");
    bool starts = false;
    tap(first, starts);
    // Tapping another row stops the first one, and the completion names both rows.
    EXPECT_EQ(tap(second, starts), "m1 m2");
    EXPECT_TRUE(starts);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    EXPECT_TRUE(saved.empty()) << "a played message and one without an extension are not saved";

    // A second tap on the playing row stops it: there is no current row, starts is false, and the
    // device stops too.
    EXPECT_EQ(tap(second, starts), "m2 -");
    EXPECT_FALSE(starts);
    EXPECT_FALSE(second->isPlaying());
    EXPECT_FALSE(manager.audioMessageModel());
    EXPECT_FALSE(ChatDeviceManager::sharedInstance().isPlaying());
    // With nothing playing, stop returns null.
    EXPECT_FALSE(manager.stopMessageAudioModel());
}

TEST_F(MessageReadManagerTest, OtherRowsAreNotVoice)
{
    auto text = std::make_shared<MessageModel>();
    text->setType(ImMessageBodyType::Text);
    bool starts = true;
    // A text row never reaches the completion and does not start.
    EXPECT_EQ(tap(text, starts), "not called");
    EXPECT_FALSE(starts);
    EXPECT_FALSE(text->isPlaying());
}

} // namespace
