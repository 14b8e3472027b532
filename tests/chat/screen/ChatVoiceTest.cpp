/*
 * Tests how the chat screen plays and records voice messages, driving it through the fixture's
 * screen, window and data folder. Each play test stores a concierge voice message with storeVoice,
 * opens the screen, finds the message's row with voiceRow and taps it with the bubble's router
 * event. It then checks the row, the shared device manager, the audio session and the proximity
 * sensor. Recording tests call the screen's recording actions directly and move the simulated
 * clock with advance. The device manager, read manager, sensor and session are process-wide
 * singletons, so TearDown returns each of them to rest before the fixture's own teardown.
 */
#include "chat/screen/ChatScreenFixture.h"

#include "chat/cells/ChatAudioBubbleView.h"
#include "chat/media/MessageReadManager.h"
#include "chat/screen/ChatRoomHandler.h"
#include "chat/voice/ChatDeviceManager.h"
#include "platform/im/ImVoiceBody.h"
#include "platform/media/AVAudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SimulatedUser.h"
#include "service/voice/ConciergeVoice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Evaluates to 7.08 s; tests advance one second beyond it so the play has ended by the time the
// run loop drains.
constexpr double kClipSeconds = 354 * 0.02;

// The hint shown over the window, or null.
std::shared_ptr<ProgressOverlay> hintOn(const UIWindow& window)
{
    // Only the window's direct subviews are searched, and the first ProgressOverlay found is
    // returned, so a hint nested deeper is not found.
    for (const auto& view : window.subviews()) {
        if (auto overlay = std::dynamic_pointer_cast<ProgressOverlay>(view))
            return overlay;
    }
    return nullptr;
}

class ChatVoiceTest : public ChatScreenTest {
protected:
    // Stopping play, the sensor and the read manager before resetting the session keeps one test's
    // playing state or category from leaking into the next, since all of these outlive the test.
    void TearDown() override
    {
        device.stopPlaying();
        device.disableProximitySensor();
        MessageReadManager::defaultManager().stopMessageAudioModel();
        ProximitySensor::setClose(false);
        device.setupAudioSessionCategory(VoiceSessionModeAmbient, false);
        session.reset();
        ChatScreenTest::TearDown();
    }

    // A concierge voice message in the history whose attachment is at `file`.
    void storeVoice(const std::string& file, ImDownloadStatus status = ImDownloadStatus::Succeeded,
                    const std::string& remoteUrl = "")
    {
        // An empty `file` with a remote URL gives an attachment that is not yet on disk, as the
        // download test uses.
        ImAttachment attachment = ImAttachment::ofLocalFile(file, "audio", 7);
        attachment.downloadStatus = status;
        attachment.remoteUrl = remoteUrl;
        auto message = std::make_shared<ImMessage>(
            std::string(traveller), std::vector<std::shared_ptr<ImMessageBody>>{std::make_shared<ImVoiceBody>(attachment)});
        message->setId("v1");
        message->setSender(concierge);
        message->setConversationId(concierge);
        message->setTimestampMs(firstStamp);
        message->setDelivery(ImDeliveryState::Delivered);
        // An ASSERT inside a void helper only returns from the helper, so callers rely on
        // voiceRow() coming back null to stop the test.
        ASSERT_TRUE(ImClient::shared().chatService().storeMessage(message, true));
    }

    std::string copiedClip()
    {
        std::string amr = dataFolder.path() + "/voice.amr";
        // copy_file throws if voice.amr already exists, so a test can call this only once; keeping
        // the copy in the data folder puts the WAV made beside it there too.
        std::filesystem::copy_file(ConciergeVoice::clipPath(), amr);
        return amr;
    }

    std::shared_ptr<MessageModel> voiceRow() const
    {
        // Time rows are skipped before `row.model` is read, and the first voice row found is
        // returned.
        for (const ChatRow& row : chat->dataSource()) {
            if (!row.isTimeRow() && row.model->type() == ImMessageBodyType::Voice)
                return row.model;
        }
        return nullptr;
    }

    // The tap as the bubble raises it.
    void tap(const std::shared_ptr<MessageModel>& model)
    {
        // Raises the same router event the audio bubble raises, with the model under the "message"
        // key, so the screen's handling runs without hit-testing the cell.
        chat->routerEventWithName(kRouterEventAudioBubbleTapEventName, Value::Dictionary{{"message", Value(model)}});
    }

    void advance(double seconds)
    {
        // Timers that come due at the new time run only when the main run loop is drained, so both
        // steps go together.
        Clock::advance(seconds);
        RunLoop::main().runUntilIdle();
    }

    ChatDeviceManager& device = ChatDeviceManager::sharedInstance();
    AVAudioSession& session = AVAudioSession::sharedInstance();
};

TEST_F(ChatVoiceTest, ATapPlaysBesideTheAmrAndMarksItPlayedAndASecondTapStops)
{
    std::string amr = copiedClip();
    storeVoice(amr);
    open();
    auto row = voiceRow();
    ASSERT_TRUE(row);
    // Opening the screen makes the chat the device manager's delegate; the interruption and call
    // tests check that a stop clears it.
    EXPECT_EQ(device.delegate().get(), static_cast<ChatDeviceManagerDelegate*>(chat.get()));

    tap(row);
    EXPECT_TRUE(row->isPlaying());
    EXPECT_TRUE(row->isPlayed());
    EXPECT_EQ(row->message()->extension()["isPlayed"], Value(true));
    EXPECT_TRUE(chat->isPlayingAudio());
    EXPECT_TRUE(device.isPlaying());
    // The tap leaves a WAV file next to the AMR in the data folder.
    EXPECT_TRUE(std::filesystem::exists(dataFolder.path() + "/voice.wav"));
    EXPECT_TRUE(device.isProximitySensorEnabled());
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_TRUE(session.isActive());

    // A second tap on the playing row stops it instead of restarting it, and turns the session
    // inactive.
    tap(row);
    EXPECT_FALSE(row->isPlaying());
    EXPECT_TRUE(row->isPlayed());
    EXPECT_FALSE(chat->isPlayingAudio());
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(device.isProximitySensorEnabled()) << "on until the phone moves away";
    EXPECT_TRUE(std::filesystem::exists(dataFolder.path() + "/voice.wav")) << "the copy is kept";
}

TEST_F(ChatVoiceTest, AFingerOnTheBubblePlaysIt)
{
    storeVoice(copiedClip());
    open();
    auto row = voiceRow();
    ASSERT_TRUE(row);
    // The length label takes no touches: the bubble's background under it gets the finger.
    EXPECT_TRUE(SimulatedUser().tapText("7'"));
    EXPECT_TRUE(row->isPlaying());
    // The bubble's text switches to its playing form, read from the screen as the person sees it.
    EXPECT_TRUE(SimulatedUser().sees("[voice 7' playing]")) << SimulatedUser().screenText();
}

TEST_F(ChatVoiceTest, APlayThatEndsOrCannotStartPutsTheRowAndTheSensorToRest)
{
    storeVoice(copiedClip());
    open();
    auto row = voiceRow();
    ASSERT_TRUE(row);
    tap(row);
    // Advancing 8.08 s lets the play end by itself, which turns the sensor off and returns the
    // session to ambient, unlike a stop by tap, which leaves the sensor on.
    advance(kClipSeconds + 1);
    EXPECT_FALSE(row->isPlaying());
    EXPECT_FALSE(chat->isPlayingAudio());
    EXPECT_FALSE(device.isProximitySensorEnabled());
    EXPECT_EQ(session.category(), AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(session.isActive());

    // The file is gone: nothing is shown, the row returns to idle, the session stays as the start set it.
    std::filesystem::remove(dataFolder.path() + "/voice.amr");
    std::filesystem::remove(dataFolder.path() + "/voice.wav");
    // With both the AMR and its WAV removed the tap finds nothing to play, yet the category stays
    // Playback because the start had already switched it.
    tap(row);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(row->isPlaying());
    EXPECT_FALSE(chat->isPlayingAudio());
    EXPECT_FALSE(device.isProximitySensorEnabled());
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
}

TEST_F(ChatVoiceTest, AttachmentsStillDownloadingOrFailedShowAHintAndOnlyTheFailedOneIsFetched)
{
    // The server holds the voice; a download fetches it.
    std::ifstream clip(ConciergeVoice::clipPath(), std::ios::binary);
    ScriptedImTransport::shared()->putFile(
        "voice/v1", Data{{std::istreambuf_iterator<char>(clip), std::istreambuf_iterator<char>()}});
    struct Case {
        ImDownloadStatus status;
        ImDownloadStatus after;
    };
    // Downloading stays Downloading because the tap only shows the hint; Failed becomes Succeeded
    // because the tap fetches voice/v1, which the scripted transport serves.
    for (Case c : {Case{ImDownloadStatus::Downloading, ImDownloadStatus::Downloading},
                   Case{ImDownloadStatus::Failed, ImDownloadStatus::Succeeded}}) {
        SCOPED_TRACE(int(c.status));
        storeVoice("", c.status, "voice/v1");
        open();
        auto row = voiceRow();
        ASSERT_TRUE(row);
        // Opening the screen fetches what is missing; the state the tap meets is set here.
        row->message()->firstBody()->updateAttachment([&](ImAttachment& state) { state.downloadStatus = c.status; });
        tap(row);
        EXPECT_FALSE(row->isPlaying());
        EXPECT_FALSE(device.isPlaying());
        auto hint = hintOn(*window);
        ASSERT_TRUE(hint);
        EXPECT_EQ(hint->titleText(), "正在下载语音，请稍候");
        // Removing the hint by hand keeps the next iteration's hintOn() from finding this one.
        hint->removeFromSuperview();
        settle();
        // The status is read only after settle(), so a fetch the tap started has had its chance to
        // finish.
        EXPECT_EQ(row->message()->firstBody()->downloadStatus(), c.after);
        // The screen, its navigation and the root controller are released so the next iteration's
        // open() builds a fresh screen over the re-stored message.
        chat.reset();
        navigation.reset();
        window->setRootViewController(nullptr);
        RunLoop::main().runUntilIdle();
    }
}

TEST_F(ChatVoiceTest, TheProximitySensorSwitchesTheSessionWhilePlaying)
{
    storeVoice(copiedClip());
    open();
    auto row = voiceRow();
    ASSERT_TRUE(row);
    tap(row);
    // While the phone is close the session switches to PlayAndRecord, and back to Playback when it
    // moves away, staying active throughout.
    ProximitySensor::setClose(true);
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayAndRecord);
    EXPECT_TRUE(session.isActive());
    ProximitySensor::setClose(false);
    EXPECT_EQ(session.category(), AVAudioSessionCategoryPlayback);
    EXPECT_TRUE(device.isProximitySensorEnabled()) << "still playing";

    tap(row);  // stops; the sensor stays on until the phone moves away
    ProximitySensor::setClose(true);
    // After a stop, the move away is what turns the sensor off.
    ProximitySensor::setClose(false);
    EXPECT_FALSE(device.isProximitySensorEnabled());
}

TEST_F(ChatVoiceTest, AnInterruptionStopsThePlayAndTheProximityReports)
{
    storeVoice(copiedClip());
    open();
    auto row = voiceRow();
    ASSERT_TRUE(row);
    tap(row);
    // This stop also turns the sensor off and clears the delegate; draining the run loop lets the
    // queued stop work finish.
    chat->stopAudioPlayingWithChangeCategory(false);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(row->isPlaying());
    EXPECT_FALSE(device.isProximitySensorEnabled());
    EXPECT_FALSE(device.delegate());
    EXPECT_FALSE(session.isActive());
}

TEST_F(ChatVoiceTest, ACallThatStartsOrAnInterruptedRecordingStopsTheVoiceMessage)
{
    storeVoice(copiedClip());
    open();
    auto row = voiceRow();
    ASSERT_TRUE(row);
    // Status 0 with no error while nothing plays leaves the delegate in place.
    chat->onCallStatus({"c1", concierge}, 0, nullptr);
    EXPECT_TRUE(device.delegate()) << "nothing plays: nothing to stop";

    tap(row);
    ImError hangUp{1, "hung up"};
    // Status 1 with an error leaves the play running; only status 0 with a null error stops it and
    // clears the delegate.
    chat->onCallStatus({"c1", concierge}, 1, &hangUp);
    EXPECT_TRUE(device.isPlaying()) << "only a change without a reason stops the play";
    chat->onCallStatus({"c1", concierge}, 0, nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(row->isPlaying());
    EXPECT_FALSE(device.delegate());

    // The call stop cleared the delegate, so it is set back before the recording-interruption
    // case, which stops the play through ChatRoomHandler.
    device.setDelegate(std::static_pointer_cast<ChatDeviceManagerDelegate>(chat));
    tap(row);
    ChatRoomHandler::didInterruptionRecordAudio(*chat);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(row->isPlaying());
}

TEST_F(ChatVoiceTest, CanRecordFollowsThePersonsAnswer)
{
    open();
    // canRecord is true when granted, false when denied with a request on offer, true when no
    // request is offered, and true while undetermined.
    EXPECT_TRUE(chat->canRecord()) << "granted";
    session.setRecordPermission(AVAudioSessionRecordPermission::Denied);
    EXPECT_FALSE(chat->canRecord());
    session.setOffersRecordPermissionRequest(false);
    EXPECT_TRUE(chat->canRecord()) << "nothing to ask";
    session.reset();
    session.setRecordPermission(AVAudioSessionRecordPermission::Undetermined);
    EXPECT_TRUE(chat->canRecord()) << "the answer comes after the question returns";
}

// The bar builds no hold-to-talk button, so the handlers meet every error of the device without one.
TEST_F(ChatVoiceTest, EveryRecordingErrorShowsTheShortHintForASecond)
{
    open();
    ASSERT_FALSE(chat->chatToolBar()->recordButton());
    struct Case {
        const char* what;
        double recordedSeconds;  // below 0: nothing records
    };
    // Both cases end in the same short-recording hint: finishing with nothing recording, and
    // finishing 0.4 s after a start.
    for (const Case& c : {Case{"a stop with nothing recording (-103)", -1}, Case{"a stop 0.4 s in (-100)", 0.4}}) {
        SCOPED_TRACE(c.what);
        if (c.recordedSeconds >= 0) {
            chat->didStartRecordingVoiceAction(nullptr);
            ASSERT_TRUE(device.isRecording());
            chat->didStartRecordingVoiceAction(nullptr);  // -102, which the screen drops
            advance(c.recordedSeconds);
        }
        chat->didFinishRecoingVoiceAction(nullptr);
        RunLoop::main().runUntilIdle();
        EXPECT_TRUE(user.sees("录音时间太短")) << user.screenText();
        // The hint lasts one second, so advancing 1.0 s removes it.
        advance(1.0);
        EXPECT_FALSE(user.sees("录音时间太短")) << user.screenText();
        // The device leaves recording on its own schedule, so the loop spins until it reports idle
        // before the next case starts.
        ASSERT_TRUE(spinUntil([&] { return !device.isRecording(); }));
    }
    // A last cancel with nothing recording still sends nothing, leaving the data source empty.
    chat->didCancelRecordingVoiceAction(nullptr);
    EXPECT_EQ(chat->dataSource().size(), 0u) << "nothing was sent";
}

// What the chat no longer needs is not left behind: a sent recording is kept by the history in a copy
// of its own, and one let go too soon or dropped is sent nowhere.
TEST_F(ChatVoiceTest, RecordingsLeaveNothingInTheRecordingFolder)
{
    open();
    auto folderIsEmpty = [] { return std::filesystem::is_empty(ChatDeviceManager::recordingFolder()); };
    struct Case {
        const char* what;
        double seconds;
        bool cancel;
        size_t sent;
    };
    // Counts are cumulative: the 1.5 s recording is sent, making one message, and the too-short
    // and dropped cases keep the count at one.
    for (const Case& c : {Case{"sent", 1.5, false, 1}, Case{"too short", 0.4, false, 1}, Case{"dropped", 1.2, true, 1}}) {
        SCOPED_TRACE(c.what);
        chat->didStartRecordingVoiceAction(nullptr);
        ASSERT_TRUE(device.isRecording());
        advance(c.seconds);
        if (c.cancel)
            chat->didCancelRecordingVoiceAction(nullptr);
        else
            chat->didFinishRecoingVoiceAction(nullptr);
        advance(1.0);
        // Waiting for an empty recording folder shows the recorded file is removed whether it was
        // sent, too short or cancelled.
        ASSERT_TRUE(spinUntil([&] { return !device.isRecording() && folderIsEmpty(); }));
        settle();
        EXPECT_EQ(chat->messages().size(), c.sent);
    }
    auto body = chat->messages().front()->firstBody();
    // The sent message's file still exists though the recording folder is empty, so the history
    // keeps it elsewhere.
    EXPECT_TRUE(std::filesystem::exists(body->localFile())) << "the history's own copy";
}

} // namespace
