/*
 * Records one voice message at a time into a WAV file through the system recorder, using the
 * single shared instance. A start builds the recorder, begins recording and answers its callback
 * on the calling thread. A stop only stores the finish callback and asks the recorder to stop on a
 * global queue. The recorder's end report then hands back the file's path and clears the recorder.
 * The recorder, the pending finish callback and the last failure reason are shared between those
 * threads, so every read and write of them takes mutex_.
 */
#include "chat/voice/AudioRecorderUtil.h"

#include "chat/voice/VoiceError.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <filesystem>

AudioRecorderUtil& AudioRecorderUtil::sharedInstance()
{
    // Held by a shared pointer so that recorders can hold it weakly as their delegate.
    static const std::shared_ptr<AudioRecorderUtil> instance = std::make_shared<AudioRecorderUtil>();
    return *instance;
}

const Value& AudioRecorderUtil::recordSetting()
{
    // Built once on first call and returned by reference for every recording; 8000 samples a
    // second of 16-bit mono data comes to 16000 bytes per second of audio.
    static const Value settings = Value::Dictionary{
        {AVSampleRateKey, 8000.0},
        {AVFormatIDKey, kAudioFormatLinearPCM},
        {AVLinearPCMBitDepthKey, 16},
        {AVNumberOfChannelsKey, 1},
    };
    return settings;
}

AudioRecorderUtil::~AudioRecorderUtil()
{
    if (!recorder_)
        return;
    // The delegate is cleared before stopping, so the stop has no delegate to report to while this
    // instance is being destroyed.
    recorder_->setDelegate({});
    recorder_->stop();
    recorder_->deleteRecording();
}

bool AudioRecorderUtil::isRecording()
{
    return recorder() != nullptr;
}

std::string AudioRecorderUtil::lastFailure()
{
    AudioRecorderUtil& util = sharedInstance();
    std::lock_guard lock(util.mutex_);
    return util.failure_;
}

void AudioRecorderUtil::noteFailure(const std::string& failure)
{
    AudioRecorderUtil& util = sharedInstance();
    std::lock_guard lock(util.mutex_);
    util.failure_ = failure;
}

std::shared_ptr<AVAudioRecorder> AudioRecorderUtil::recorder()
{
    AudioRecorderUtil& util = sharedInstance();
    std::lock_guard lock(util.mutex_);
    return util.recorder_;
}

void AudioRecorderUtil::asyncStartRecordingWithPreparePath(const std::string& path, Started completion)
{
    sharedInstance().start(path, std::move(completion));
}

void AudioRecorderUtil::asyncStopRecordingWithCompletion(Finished completion)
{
    sharedInstance().stop(std::move(completion));
}

void AudioRecorderUtil::cancelCurrentRecording()
{
    sharedInstance().cancel();
}

void AudioRecorderUtil::start(const std::string& path, Started completion)
{
    // Only the extension changes: "chatbuffer/abc" and "chatbuffer/abc.amr" both become
    // "chatbuffer/abc.wav".
    const std::string wavPath = std::filesystem::path(path).replace_extension("wav").string();
    NSError error;
    auto recorder = AVAudioRecorder::initWithURL(wavPath, recordSetting(), &error);
    if (recorder) {
        recorder->setMeteringEnabled(true);
        // Held weakly, which is why sharedInstance keeps the instance in a shared pointer.
        recorder->setDelegate(weak_from_this());
    }
    // A recorder that cannot start (its file cannot be made) would never report an end: kept, it
    // would make every later start answer that a recording runs.
    if (!recorder || !recorder->record()) {
        {
            std::lock_guard lock(mutex_);
            recorder_.reset();
            // A recorder that was made but failed to start gives its own reason; when no recorder
            // could be made at all, a fixed text is stored.
            failure_ = recorder ? recorder->failure() : std::string("the recorder cannot be made");
        }
        if (completion)
            completion(VoiceError::make(VoiceErrorInitFailed, "error.initRecorderFail"));
        return;
    }
    {
        // The new recorder and a cleared failure are published together under the lock, so
        // isRecording and lastFailure never see one without the other.
        std::lock_guard lock(mutex_);
        startDate_ = Clock::now();
        recorder_ = recorder;
        failure_.clear();
    }
    if (completion)
        completion(std::nullopt);
}

void AudioRecorderUtil::stop(Finished completion)
{
    std::shared_ptr<AVAudioRecorder> recorder;
    {
        std::lock_guard lock(mutex_);
        // The callback is stored before the stop is dispatched, so the end report, which may come
        // at once on the queue's thread, finds it.
        recordFinish_ = std::move(completion);
        recorder = recorder_;
    }
    if (recorder)
        DispatchQueue::global().async([recorder] { recorder->stop(); });
}

void AudioRecorderUtil::cancel()
{
    std::shared_ptr<AVAudioRecorder> recorder;
    {
        std::lock_guard lock(mutex_);
        recorder = std::move(recorder_);
        recorder_.reset();
        recordFinish_ = nullptr;
    }
    if (!recorder)
        return;
    // Cleared first so that stopping sends no end report, which would otherwise call a finish
    // callback or overwrite failure_.
    recorder->setDelegate({});
    if (recorder->isRecording())
        recorder->stop();
    // Nothing is sent of a cancelled recording: its file is no one's.
    recorder->deleteRecording();
}

void AudioRecorderUtil::audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully)
{
    Finished finish;
    {
        std::lock_guard lock(mutex_);
        finish = std::move(recordFinish_);
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
        recordFinish_ = nullptr;
        // Cleared only when the report is from the current recorder; a late report from an earlier
        // one leaves a newer recording in place.
        if (recorder_.get() == &recorder)
            recorder_.reset();
        failure_ = successfully ? std::string() : recorder.failure();
    }
    if (finish)
        finish(successfully ? std::optional<std::string>(recorder.url()) : std::nullopt);
}

void AudioRecorderUtil::audioRecorderEncodeErrorDidOccur(AVAudioRecorder&, const NSError&)
{
}
