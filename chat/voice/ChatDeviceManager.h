#pragma once

// ChatDeviceManager is the chat's voice device: it plays received AMR voice messages (converted once
// to a WAV copy beside them), records voice messages into AMR files, keeps the audio session in the
// category each of these needs, switches the proximity sensor and reports its changes to its
// delegate (the chat screen), and plays the new-message sound and vibration.
//
// One instance for the process (sharedInstance), created once and never released. Its delegate is
// held weakly. Playing, the proximity sensor and starting a recording run on the main thread; a
// recording's stop report and its completion arrive on the thread of the recorder's end report, so
// the session record is kept under a lock.

#include "chat/voice/VoiceError.h"
#include "platform/media/AudioServices.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class ChatDeviceManagerProximitySensorDelegate {
public:
    virtual ~ChatDeviceManagerProximitySensorDelegate() = default;
    virtual void proximitySensorChanged(bool isCloseToUser) = 0;
};

class ChatDeviceManagerDelegate : public ChatDeviceManagerProximitySensorDelegate {};

// The audio-session modes of setupAudioSessionCategory: 1 playback, 2 record, every other value
// ambient.
enum VoiceSessionMode : int {
    VoiceSessionModeAmbient = 0,
    VoiceSessionModePlayback = 1,
    VoiceSessionModeRecord = 2,
};

class ChatDeviceManager {
public:
    using Completion = std::function<void(std::optional<NSError>)>;
    using RecordCompletion = std::function<void(std::optional<std::string> amrPath, int duration, std::optional<NSError>)>;

    static ChatDeviceManager& sharedInstance();

    // Delegate
    std::shared_ptr<ChatDeviceManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatDeviceManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Playing (main thread)
    // Plays the AMR voice file at `path` through its WAV copy (same folder and name, extension "wav"),
    // made now when missing. A play that starts while another plays stops that one, whose completion
    // is dropped. `completion` gets the player's answer at the end, or -101 when there is no copy.
    void asyncPlayingWithPath(const std::string& path, Completion completion);
    void stopPlaying();
    void stopPlayingWithChangeCategory(bool changeCategory);
    bool isPlaying() const;
    // Whether the WAV file exists after converting the AMR file (false at once without one).
    bool convertAMR(const std::string& amrPath, const std::string& wavPath);

    // Audio session
    // Sets the mode's category on the system session when it changed, and (de)activates the session
    // when the activation changed; 1036 when that fails.
    std::optional<NSError> setupAudioSessionCategory(int mode, bool isActive);
    std::optional<std::string> currCategory() const;
    bool currActive() const;

    // Proximity sensor (main thread)
    bool isSupportProximitySensor() const { return isSupportProximitySensor_; }
    bool isCloseToUser() const { return isCloseToUser_; }
    bool isProximitySensorEnabled() const;
    bool enableProximitySensor();
    bool disableProximitySensor();
    void sensorStateChanged();

    // Recording
    static double recordMinDuration() { return 1.0; }
    // Records into "<home>/Library/appdata/chatbuffer/<fileName>" with the extension "wav".
    void asyncStartRecordingWithFileName(const std::string& fileName, Completion completion);
    // Stops: the AMR file's path and the whole seconds recorded, or -103 (nothing records), -100
    // (shorter than recordMinDuration; the recorder then runs a second more) or -101 (the recording
    // did not become an AMR file; its WAV file stays).
    void asyncStopRecordingWithCompletion(RecordCompletion completion);
    void cancelCurrentRecording();
    bool isRecording() const;
    // Whether the WAV file became the AMR file (false at once without a WAV file).
    bool convertWAV(const std::string& wavPath, const std::string& amrPath);
    bool emCheckMicrophoneAvailability();
    // The recorder's peak level from 0 to 1 while it records, else 0.
    double emPeekRecorderVoiceMeter() const;
    double recorderStartDate() const;
    double recorderEndDate() const;

    // Sound and vibration
    SystemSoundID playNewMessageSound();
    void playVibration();

    // The folder recordings are made in, below the app's home folder (its data folder).
    static std::string recordingFolder();
    // Empties the recording folder: at a start, what is there is left from a run that ended in the
    // middle of a recording or a send (a sent recording's file goes once the history holds a copy).
    static void removeLeftoverRecordings();

    ChatDeviceManager(const ChatDeviceManager&) = delete;
    ChatDeviceManager& operator=(const ChatDeviceManager&) = delete;

private:
    ChatDeviceManager();
    ~ChatDeviceManager() = default;  // never called: the device lives for the process

    void _setupProximitySensor();
    void registerNotifications();
    void unregisterNotifications();

    std::weak_ptr<ChatDeviceManagerDelegate> delegate_;
    mutable std::mutex mutex_;  // the session record and the recording dates
    std::optional<std::string> currCategory_;
    bool currActive_ = false;
    double recorderStartDate_ = 0;
    double recorderEndDate_ = 0;
    bool isSupportProximitySensor_ = false;
    bool isCloseToUser_ = false;
    std::shared_ptr<int> observerToken_ = std::make_shared<int>();
};
