#pragma once

// AVFoundation's audio recorder into a linear-PCM WAV file. There is no sound device: the recorder
// records what the Microphone hears, for as long as it records on the platform clock, and writes it
// when it stops. The file exists from the start of a recording (with no samples yet).
//
// Ownership: created with initWithURL; the owner keeps the recorder alive while it records. The
// delegate is held weakly. Recording starts on the main thread; stop() may come from any thread and
// reports the end to the delegate on that thread.

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <mutex>
#include <string>

inline constexpr const char* AVSampleRateKey = "AVSampleRateKey";
inline constexpr const char* AVFormatIDKey = "AVFormatIDKey";
inline constexpr const char* AVLinearPCMBitDepthKey = "AVLinearPCMBitDepthKey";
inline constexpr const char* AVNumberOfChannelsKey = "AVNumberOfChannelsKey";
inline constexpr long kAudioFormatLinearPCM = 1819304813;  // 'lpcm'

class AVAudioRecorder;

class AVAudioRecorderDelegate {
public:
    virtual ~AVAudioRecorderDelegate() = default;
    virtual void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) = 0;
    virtual void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder, const NSError& error) = 0;
};

class AVAudioRecorder : public std::enable_shared_from_this<AVAudioRecorder> {
public:
    // A recorder into the file at `path` with `settings` (a dictionary of the keys above; linear PCM,
    // 16 bits and 1 channel unless given, 44100 Hz unless given). Null, with `error` set, for settings
    // this recorder cannot record: another format, other bit depths or channel counts than 16 and 1,
    // or a rate outside 8000 to 48000.
    static std::shared_ptr<AVAudioRecorder> initWithURL(const std::string& path, const Value& settings,
                                                        NSError* error = nullptr);
    ~AVAudioRecorder();
    AVAudioRecorder(const AVAudioRecorder&) = delete;
    AVAudioRecorder& operator=(const AVAudioRecorder&) = delete;

    const std::string& url() const { return path_; }
    int sampleRate() const { return sampleRate_; }

    // Creates the file (with its folder missing, it fails).
    bool prepareToRecord();
    // Starts recording; false when the file cannot be created.
    bool record();
    bool isRecording() const;
    // Seconds recorded so far.
    double currentTime() const;
    // Ends the recording: writes what the microphone heard and tells the delegate, on this thread,
    // whether the file is whole.
    void stop();
    // Removes the file; only when not recording.
    bool deleteRecording();
    // Why the file could not be written at the last try ("the disk is full", the system's reason);
    // empty when it was.
    std::string failure() const;

    void setMeteringEnabled(bool enabled);
    bool isMeteringEnabled() const;
    // Measures the last 50 ms of what the microphone hears.
    void updateMeters();
    // Decibels of full scale at the last update: 0 for the loudest sound, -160 for silence.
    float peakPowerForChannel(int channel) const;
    float averagePowerForChannel(int channel) const;

    std::shared_ptr<AVAudioRecorderDelegate> delegate() const;
    void setDelegate(std::weak_ptr<AVAudioRecorderDelegate> delegate);

private:
    AVAudioRecorder(std::string path, int sampleRate);
    bool writeRecording(uint64_t samples);
    bool writeFile(uint64_t samples);  // the header and `samples` of what the microphone hears
    void noteOutcome(bool written);  // after a write of the file; errno tells why it failed

    const std::string path_;
    const int sampleRate_;
    mutable std::mutex mutex_;
    std::weak_ptr<AVAudioRecorderDelegate> delegate_;
    bool recording_ = false;
    double startedAt_ = 0;
    bool metering_ = false;
    float peakPower_ = -160;
    float averagePower_ = -160;
    // Apart from mutex_, which record() holds while it writes the file.
    mutable std::mutex failureMutex_;
    std::string failure_;
};
