/*
 * Is the chat's single audio device: it plays voice messages, records them, drives the proximity
 * sensor and plays alert sounds. Playing first makes sure a WAV copy of the AMR file exists, then
 * hands it to AudioPlayerUtil. Recording stamps a start time, starts AudioRecorderUtil, and on
 * stop either discards a too-short take or converts the WAV into AMR. Every path goes through
 * setupAudioSessionCategory, whose cached category and activation (currCategory_, currActive_)
 * skip repeated system calls. Those cached values and the recording dates are guarded by mutex_,
 * because stop reports arrive off the main thread.
 */
#include "chat/voice/ChatDeviceManager.h"

#include "chat/voice/AudioPlayerUtil.h"
#include "chat/voice/AudioRecorderUtil.h"
#include "chat/voice/VoiceConverter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SystemError.h"
#include "platform/media/AVAudioSession.h"
#include "platform/ui/UIDevice.h"

#include <cerrno>
#include <cmath>
#include <filesystem>

namespace {

const char* categoryOf(int mode)
{
    switch (mode) {
    case VoiceSessionModePlayback:
        return AVAudioSessionCategoryPlayback;
    case VoiceSessionModeRecord:
        return AVAudioSessionCategoryRecord;
    default:
        return AVAudioSessionCategoryAmbient;
    }
}

// The error_code overload turns an unreadable path into "absent" instead of an exception.
bool fileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// For example "voice/msg.amr" with "wav" gives "voice/msg.wav", and "voice/msg" gives the same.
std::string withExtension(const std::string& path, const char* extension)
{
    return std::filesystem::path(path).replace_extension(extension).string();
}

void disposeWhenPlayed(SystemSoundID sound)
{
    // The completion frees each sound ID once its play ends, so a caller never has to dispose of
    // it.
    AudioServicesAddSystemSoundCompletion(sound, [](SystemSoundID played) {
        AudioServicesDisposeSystemSoundID(played);
    });
}

} // namespace

ChatDeviceManager& ChatDeviceManager::sharedInstance()
{
    // Allocated and never deleted, so the notification observer's captured `this` stays valid
    // until the process ends.
    static ChatDeviceManager* device = new ChatDeviceManager();
    return *device;
}

ChatDeviceManager::ChatDeviceManager()
{
    // The sensor is probed first because registerNotifications registers only when the probe found
    // a sensor.
    _setupProximitySensor();
    registerNotifications();
}

// Playing

void ChatDeviceManager::asyncPlayingWithPath(const std::string& path, Completion completion)
{
    // While a play runs the session is already active for playback, so only the old player is
    // stopped; its dropped completion therefore never switches the session back to ambient.
    if (AudioPlayerUtil::isPlaying())
        AudioPlayerUtil::stopCurrentPlaying();
    else
        setupAudioSessionCategory(VoiceSessionModePlayback, true);

    const std::string wavPath = withExtension(path, "wav");
    // An existing WAV copy is reused and conversion runs only when it is missing.
    if (fileExists(wavPath) || convertAMR(path, wavPath)) {
        AudioPlayerUtil::asyncPlayingWithPath(wavPath, [this, completion](std::optional<NSError> error) {
            // The session returns to ambient before the caller hears of the end.
            setupAudioSessionCategory(VoiceSessionModeAmbient, false);
            if (completion)
                completion(error);
        });
        return;
    }
    if (completion)
        completion(VoiceError::make(VoiceErrorConversionFailed, "error.initRecorderFail"));
}

void ChatDeviceManager::stopPlaying()
{
    AudioPlayerUtil::stopCurrentPlaying();
    setupAudioSessionCategory(VoiceSessionModeAmbient, false);
}

void ChatDeviceManager::stopPlayingWithChangeCategory(bool changeCategory)
{
    AudioPlayerUtil::stopCurrentPlaying();
    if (changeCategory)
        setupAudioSessionCategory(VoiceSessionModeAmbient, false);
}

bool ChatDeviceManager::isPlaying() const
{
    return AudioPlayerUtil::isPlaying();
}

bool ChatDeviceManager::convertAMR(const std::string& amrPath, const std::string& wavPath)
{
    if (!fileExists(amrPath))
        return false;
    // The converter's own result is not read; success is judged by the WAV file being present
    // afterwards.
    VoiceConverter::amrToWav(amrPath, wavPath);
    return fileExists(wavPath);
}

// Audio session

std::optional<NSError> ChatDeviceManager::setupAudioSessionCategory(int mode, bool isActive)
{
    AVAudioSession& session = AVAudioSession::sharedInstance();
    const std::string category = categoryOf(mode);
    std::lock_guard lock(mutex_);
    // Compared against the previous call's request, so activation is toggled only on a change:
    // (Playback, true) after (Ambient, false) activates, and a second (Playback, true) does
    // nothing.
    const bool changed = isActive != currActive_;
    currActive_ = isActive;
    // currCategory_ starts empty, so the first call always sets a category.
    if (category != currCategory_)
        session.setCategory(category);
    // Deactivating with this option lets other apps' audio resume.
    if (changed && !session.setActive(isActive, AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation))
        return VoiceError::make(VoiceErrorInitFailed, "error.initPlayerFail");
    // Recorded only once activation has succeeded, so after a failure the next call sets the
    // category again.
    currCategory_ = category;
    return std::nullopt;
}

std::optional<std::string> ChatDeviceManager::currCategory() const
{
    std::lock_guard lock(mutex_);
    return currCategory_;
}

bool ChatDeviceManager::currActive() const
{
    std::lock_guard lock(mutex_);
    return currActive_;
}

// Proximity sensor

void ChatDeviceManager::_setupProximitySensor()
{
    UIDevice& device = UIDevice::currentDevice();
    // Turning monitoring on and reading it back is the probe: on a device without a sensor the
    // flag stays false. A supported sensor is switched off again until enableProximitySensor.
    device.setProximityMonitoringEnabled(true);
    isSupportProximitySensor_ = device.isProximityMonitoringEnabled();
    if (isSupportProximitySensor_)
        device.setProximityMonitoringEnabled(false);
}

void ChatDeviceManager::registerNotifications()
{
    // Removing first keeps a second call from adding a second observer.
    unregisterNotifications();
    if (!isSupportProximitySensor_)
        return;
    NotificationCenter::defaultCenter().addObserver(observerToken_, UIDeviceProximityStateDidChangeNotification,
                                                    [this](const Notification&) { sensorStateChanged(); });
}

void ChatDeviceManager::unregisterNotifications()
{
    if (isSupportProximitySensor_)
        NotificationCenter::defaultCenter().removeObserver(observerToken_.get(), UIDeviceProximityStateDidChangeNotification);
}

bool ChatDeviceManager::isProximitySensorEnabled() const
{
    return isSupportProximitySensor_ && UIDevice::currentDevice().isProximityMonitoringEnabled();
}

bool ChatDeviceManager::enableProximitySensor()
{
    if (!isSupportProximitySensor_)
        return false;
    UIDevice::currentDevice().setProximityMonitoringEnabled(true);
    return true;
}

bool ChatDeviceManager::disableProximitySensor()
{
    if (!isSupportProximitySensor_)
        return false;
    UIDevice::currentDevice().setProximityMonitoringEnabled(false);
    // With monitoring off no further change is reported, so the last "close" state would otherwise
    // linger.
    isCloseToUser_ = false;
    return true;
}

void ChatDeviceManager::sensorStateChanged()
{
    isCloseToUser_ = UIDevice::currentDevice().proximityState();
    if (auto delegate = delegate_.lock())
        delegate->proximitySensorChanged(isCloseToUser_);
}

// Recording

std::string ChatDeviceManager::recordingFolder()
{
    // For example a data folder "/home/app" gives "/home/app/Library/appdata/chatbuffer".
    return DataFolder::path() + "/Library/appdata/chatbuffer";
}

void ChatDeviceManager::removeLeftoverRecordings()
{
    std::error_code failed;
    std::filesystem::directory_iterator entries(recordingFolder(), failed);
    // A missing folder sets `failed` at once and the loop does nothing; each entry, subfolders
    // included, is removed, and single failures are ignored.
    for (; !failed && entries != std::filesystem::directory_iterator(); entries.increment(failed)) {
        std::error_code ignored;
        std::filesystem::remove_all(entries->path(), ignored);
    }
}

void ChatDeviceManager::asyncStartRecordingWithFileName(const std::string& fileName, Completion completion)
{
    if (isRecording()) {
        if (completion)
            completion(VoiceError::make(VoiceErrorRecordStopping, "error.recordStoping"));
        return;
    }
    if (fileName.empty()) {
        if (completion)
            completion(VoiceError::make(VoiceErrorFileNotFound, "error.notFound"));
        return;
    }
    setupAudioSessionCategory(VoiceSessionModeRecord, true);
    {
        std::lock_guard lock(mutex_);
        // Duration is measured from here, just before the recorder starts, not from the recorder's
        // own start.
        recorderStartDate_ = Clock::now();
    }
    const std::string folder = recordingFolder();
    std::error_code ignored;
    // A folder that cannot be made is not reported here; the recorder then cannot be made and its
    // start reports the failure.
    std::filesystem::create_directories(folder, ignored);
    AudioRecorderUtil::asyncStartRecordingWithPreparePath(folder + "/" + fileName, std::move(completion));
}

void ChatDeviceManager::asyncStopRecordingWithCompletion(RecordCompletion completion)
{
    if (completion && !isRecording()) {
        completion(std::nullopt, 0, VoiceError::make(VoiceErrorRecordNotBegun, "error.recordNotBegin"));
        return;
    }
    double recorded = 0;
    {
        std::lock_guard lock(mutex_);
        recorderEndDate_ = Clock::now();
        // Example: started at 10.0 and stopped at 10.4 gives 0.4, below recordMinDuration's 1.0,
        // so the take counts as too short.
        recorded = recorderEndDate_ - recorderStartDate_;
    }
    if (recorded < recordMinDuration()) {
        if (completion)
            completion(std::nullopt, 0, VoiceError::make(VoiceErrorRecordTooShort, "error.recordTooShort"));
        // The caller is answered at once, but the recorder keeps running for recordMinDuration
        // more before it is stopped. Its file is then removed and the session returns to ambient.
        MainQueue::postAfter(recordMinDuration(), [this] {
            AudioRecorderUtil::asyncStopRecordingWithCompletion([this](std::optional<std::string> path) {
                // Too short to be sent: the recording is no one's.
                if (path) {
                    std::error_code ignored;
                    std::filesystem::remove(*path, ignored);
                }
                setupAudioSessionCategory(VoiceSessionModeAmbient, false);
            });
        });
        return;
    }
    AudioRecorderUtil::asyncStopRecordingWithCompletion([this, completion, recorded](std::optional<std::string> path) {
        if (!completion)
            return;
        std::optional<std::string> amrPath = path ? std::optional(withExtension(*path, "amr")) : std::nullopt;
        // Cleared so that the errno read next can only come from the conversion.
        errno = 0;
        bool converted = amrPath && convertWAV(*path, *amrPath);
        // Taken before the WAV removal, which could itself change errno.
        int cause = errno;
        std::error_code ignored;
        if (path)
            std::filesystem::remove(*path, ignored);
        if (converted) {
            // The duration is truncated to whole seconds: 3.7 gives 3.
            completion(amrPath, int(recorded), std::nullopt);
        } else {
            // A path to no file would be sent as a voice message that can only fail; nothing of the
            // recording stays behind.
            if (path)
                AudioRecorderUtil::noteFailure(SystemError::isDiskFull(cause) ? SystemError::diskFull
                                                                                : "the recording cannot be converted");
            completion(std::nullopt, 0, VoiceError::make(VoiceErrorConversionFailed, "error.initRecorderFail"));
        }
        setupAudioSessionCategory(VoiceSessionModeAmbient, false);
    });
}

void ChatDeviceManager::cancelCurrentRecording()
{
    AudioRecorderUtil::cancelCurrentRecording();
}

bool ChatDeviceManager::isRecording() const
{
    return AudioRecorderUtil::isRecording();
}

bool ChatDeviceManager::convertWAV(const std::string& wavPath, const std::string& amrPath)
{
    if (!fileExists(wavPath))
        return false;
    // A file that was there before (or a folder of that name) is no sign of this conversion.
    return VoiceConverter::wavToAmr(wavPath, amrPath) == 0 && fileExists(amrPath);
}

bool ChatDeviceManager::emCheckMicrophoneAvailability()
{
    AVAudioSession& session = AVAudioSession::sharedInstance();
    if (!session.respondsToRequestRecordPermission())
        return true;
    auto available = std::make_shared<bool>(false);
    session.requestRecordPermission([available](bool granted) { *available = granted; });
    return *available;
}

double ChatDeviceManager::emPeekRecorderVoiceMeter() const
{
    auto recorder = AudioRecorderUtil::recorder();
    if (!recorder || !recorder->isRecording())
        return 0;
    recorder->updateMeters();
    // Turns the peak in decibels into a linear level: 0 dB gives 1, -20 dB gives 0.1, -40 dB gives
    // 0.01.
    return std::pow(10.0, 0.05 * recorder->peakPowerForChannel(0));
}

double ChatDeviceManager::recorderStartDate() const
{
    std::lock_guard lock(mutex_);
    return recorderStartDate_;
}

double ChatDeviceManager::recorderEndDate() const
{
    std::lock_guard lock(mutex_);
    return recorderEndDate_;
}

// Sound and vibration

SystemSoundID ChatDeviceManager::playNewMessageSound()
{
    const Bundle chatResources(Bundle::mainBundle().resourcePath() + "/ChatResources.bundle");
    SystemSoundID sound = 0;
    // Plays "in.caf" from the chat resource bundle; the returned ID is freed by disposeWhenPlayed
    // once the sound ends.
    AudioServicesCreateSystemSoundID(chatResources.pathForResource("in", "caf"), &sound);
    disposeWhenPlayed(sound);
    AudioServicesPlaySystemSound(sound);
    return sound;
}

void ChatDeviceManager::playVibration()
{
    disposeWhenPlayed(kSystemSoundID_Vibrate);
    AudioServicesPlaySystemSound(kSystemSoundID_Vibrate);
}
