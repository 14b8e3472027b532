#pragma once

// AudioRecorderUtil records one voice message at a time into a WAV file (8000 Hz, 16-bit, mono
// linear PCM) through the system's audio recorder. One shared instance, created once, living for the
// process; its operations are class operations on it.
//
// A recording starts on the main thread; it is stopped on a global dispatch queue, and the recorder's
// end report, with the caller's callback, arrives on that queue's thread. The recorder and the
// callback are kept under a lock for that reason.

#include "platform/media/AVAudioRecorder.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class AudioRecorderUtil : public AVAudioRecorderDelegate, public std::enable_shared_from_this<AudioRecorderUtil> {
public:
    using Started = std::function<void(std::optional<NSError>)>;
    using Finished = std::function<void(std::optional<std::string> recordedPath)>;

    static AudioRecorderUtil& sharedInstance();

    // A recorder is present (from a successful start to the end report or a cancel).
    static bool isRecording();
    // Records into `path` with its extension replaced by "wav"; `completion` gets none once recording,
    // 1036 when no recorder can be made.
    static void asyncStartRecordingWithPreparePath(const std::string& path, Started completion);
    // Stops on a global queue; `completion` gets the recorded file's path, or none when the recording
    // is not whole, on the thread of the recorder's end report.
    static void asyncStopRecordingWithCompletion(Finished completion);
    // Drops the recording without a report; the file stays.
    static void cancelCurrentRecording();
    static std::shared_ptr<AVAudioRecorder> recorder();
    // Why the last recording could not be written, at its start or at its end ("the disk is full",
    // the system's reason); empty when it was.
    static std::string lastFailure();
    // What became of the recording after its end (its conversion for sending could not be written).
    static void noteFailure(const std::string& failure);

    // The settings every recording uses.
    static const Value& recordSetting();

    // AVAudioRecorderDelegate
    void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder, const NSError& error) override;

    AudioRecorderUtil() = default;
    // Stops a recording that still runs and deletes its file.
    ~AudioRecorderUtil() override;
    AudioRecorderUtil(const AudioRecorderUtil&) = delete;
    AudioRecorderUtil& operator=(const AudioRecorderUtil&) = delete;

private:
    void start(const std::string& path, Started completion);
    void stop(Finished completion);
    void cancel();

    mutable std::mutex mutex_;
    double startDate_ = 0;
    std::shared_ptr<AVAudioRecorder> recorder_;
    Finished recordFinish_;
    std::string failure_;
};
