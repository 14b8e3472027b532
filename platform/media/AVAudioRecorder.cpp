/*
 * Simulates recording into a mono 16-bit WAV file from samples that Microphone supplies.
 * initWithURL accepts only linear PCM, 16 bits, one channel and a rate from 8000 to 48000;
 * record() writes a header-only file and notes the clock time, and stop() turns the elapsed time
 * into a sample count and rewrites the file with that many samples before telling the delegate.
 * mutex_ guards the recording state, meters and delegate; failureMutex_ guards the last failure
 * reason apart, because the file is written both with and without mutex_ held. updateMeters
 * measures the latest window and keeps peak and RMS levels in decibels.
 */
#include "platform/media/AVAudioRecorder.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemError.h"
#include "platform/media/Microphone.h"
#include "platform/media/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// The codes the system reports for settings it cannot record ('fmt?') and a file it cannot write
// ('wht?').
constexpr long kUnsupportedFormatCode = 1718449215;
constexpr long kUnwritableFileCode = 2003334207;
constexpr double kMeterWindow = 0.05;
constexpr size_t kWriteBlock = 8000;
constexpr float kSilence = -160;

// Takes an integer or a floating-point setting, rounding the latter, so 44100.0 and 44100 give the
// same rate; a missing key or any other type gives the fallback.
long settingOr(const Value& settings, const char* key, long fallback)
{
    const Value& value = settings[key];
    if (value.isInteger())
        return long(value.asInteger());
    if (value.isDouble())
        return long(std::lround(value.asDouble()));
    return fallback;
}

// Converts a linear level to decibels of full scale, clamped at kSilence: 1.0 gives 0, 0.5 about
// -6, and 0 or below gives -160 without calling log10.
float decibels(double level)
{
    return level <= 0 ? kSilence : std::max(kSilence, float(20 * std::log10(level)));
}

} // namespace

std::shared_ptr<AVAudioRecorder> AVAudioRecorder::initWithURL(const std::string& path, const Value& settings,
                                                              NSError* error)
{
    const long format = settingOr(settings, AVFormatIDKey, kAudioFormatLinearPCM);
    const long rate = settingOr(settings, AVSampleRateKey, 44100);
    const long bits = settingOr(settings, AVLinearPCMBitDepthKey, 16);
    const long channels = settingOr(settings, AVNumberOfChannelsKey, 1);
    if (path.empty() || format != kAudioFormatLinearPCM || bits != 16 || channels != 1 || rate < 8000 ||
        rate > 48000) {
        if (error)
            *error = NSError{"NSOSStatusErrorDomain", kUnsupportedFormatCode, Value()};
        return nullptr;
    }
    return std::shared_ptr<AVAudioRecorder>(new AVAudioRecorder(path, int(rate)));
}

AVAudioRecorder::AVAudioRecorder(std::string path, int sampleRate)
    : path_(std::move(path))
    , sampleRate_(sampleRate)
{
}

AVAudioRecorder::~AVAudioRecorder() = default;

bool AVAudioRecorder::prepareToRecord()
{
    return writeFile(0);
}

void AVAudioRecorder::noteOutcome(bool written)
{
    // When a failed write left errno at zero, EIO is used so that a failure never records an empty
    // reason.
    std::string reason = written ? std::string() : SystemError::reason(errno ? errno : EIO);
    std::lock_guard lock(failureMutex_);
    failure_ = std::move(reason);
}

std::string AVAudioRecorder::failure() const
{
    std::lock_guard lock(failureMutex_);
    return failure_;
}

bool AVAudioRecorder::record()
{
    std::lock_guard lock(mutex_);
    if (recording_)
        return true;
    // Runs with mutex_ held, which is why noteOutcome takes failureMutex_ rather than mutex_.
    if (!prepareToRecord())
        return false;
    recording_ = true;
    startedAt_ = Clock::now();
    return true;
}

bool AVAudioRecorder::isRecording() const
{
    std::lock_guard lock(mutex_);
    return recording_;
}

double AVAudioRecorder::currentTime() const
{
    std::lock_guard lock(mutex_);
    return recording_ ? std::max(0.0, Clock::now() - startedAt_) : 0;
}

void AVAudioRecorder::stop()
{
    uint64_t samples = 0;
    {
        std::lock_guard lock(mutex_);
        if (!recording_)
            return;
        recording_ = false;
        // 2.5 s at 8000 Hz gives 20000 samples. The flag is cleared under the lock and the file is
        // written after it is released, so a second stop() returns early and the delegate runs
        // without mutex_ held.
        samples = uint64_t(std::max(0.0, Clock::now() - startedAt_) * sampleRate_);
    }
    auto keepAlive = shared_from_this();
    const bool written = writeRecording(samples);
    if (auto delegate = this->delegate()) {
        if (!written)
            delegate->audioRecorderEncodeErrorDidOccur(*this, NSError{"NSOSStatusErrorDomain", kUnwritableFileCode, Value()});
        delegate->audioRecorderDidFinishRecording(*this, written);
    }
}

bool AVAudioRecorder::writeRecording(uint64_t samples)
{
    // The WAV header's sizes are 32-bit: a longer recording keeps what fits.
    return writeFile(std::min<uint64_t>(samples, (UINT32_MAX - 36) / 2));
}

// A file that could not be written whole goes: no failed recording is left behind (a full disk
// would otherwise gather empty files).
bool AVAudioRecorder::writeFile(uint64_t samples)
{
    // Cleared so that noteOutcome can tell a failure that set errno from one that did not.
    errno = 0;
    FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) {
        noteOutcome(false);
        return false;
    }
    WavFile::writeHeader(file, sampleRate_, 1, 16, uint32_t(samples * 2));
    bool written = !std::ferror(file);
    // Blocks keep memory bounded: 20000 samples go as 8000, 8000 and 4000, and the loop stops at
    // the first short write.
    for (uint64_t at = 0; at < samples && written; at += kWriteBlock) {
        size_t count = size_t(std::min<uint64_t>(kWriteBlock, samples - at));
        std::vector<int16_t> block = Microphone::hear(at, count, sampleRate_);
        written = std::fwrite(block.data(), sizeof(int16_t), count, file) == count;
    }
    // fclose is checked too, since buffered data may fail to reach the disk only when the file is
    // closed.
    written = std::fclose(file) == 0 && written;
    noteOutcome(written);
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    return written;
}

bool AVAudioRecorder::deleteRecording()
{
    if (isRecording())
        return false;
    std::error_code ignored;
    return std::filesystem::remove(path_, ignored);
}

void AVAudioRecorder::setMeteringEnabled(bool enabled)
{
    std::lock_guard lock(mutex_);
    metering_ = enabled;
}

bool AVAudioRecorder::isMeteringEnabled() const
{
    std::lock_guard lock(mutex_);
    return metering_;
}

void AVAudioRecorder::updateMeters()
{
    double elapsed = 0;
    {
        std::lock_guard lock(mutex_);
        if (!metering_ || !recording_) {
            peakPower_ = averagePower_ = kSilence;
            return;
        }
        elapsed = std::max(0.0, Clock::now() - startedAt_);
    }
    const double from = std::max(0.0, elapsed - kMeterWindow);
    // The window is the last kMeterWindow seconds, shorter near the start: 0.02 s into a recording
    // at 8000 Hz it covers samples 0 to 159; a full window at that rate holds about 400.
    const uint64_t first = uint64_t(from * sampleRate_);
    const size_t count = size_t(uint64_t(elapsed * sampleRate_) - first);
    double peak = 0;
    double sumOfSquares = 0;
    for (int16_t sample : Microphone::hear(first, count, sampleRate_)) {
        // Dividing by 32768 makes the most negative sample 1.0 (0 dB); the average is the root
        // mean square over the window, and an empty window counts as silence.
        double level = std::abs(double(sample)) / 32768.0;
        peak = std::max(peak, level);
        sumOfSquares += level * level;
    }
    std::lock_guard lock(mutex_);
    peakPower_ = decibels(peak);
    averagePower_ = decibels(count ? std::sqrt(sumOfSquares / double(count)) : 0);
}

float AVAudioRecorder::peakPowerForChannel(int channel) const
{
    std::lock_guard lock(mutex_);
    // The recording has one channel, so any channel but 0 reads as silence.
    return channel == 0 ? peakPower_ : kSilence;
}

float AVAudioRecorder::averagePowerForChannel(int channel) const
{
    std::lock_guard lock(mutex_);
    return channel == 0 ? averagePower_ : kSilence;
}

std::shared_ptr<AVAudioRecorderDelegate> AVAudioRecorder::delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void AVAudioRecorder::setDelegate(std::weak_ptr<AVAudioRecorderDelegate> delegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}
