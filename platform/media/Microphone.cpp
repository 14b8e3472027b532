/*
 * Resamples the source WAV file to the caller's rate by taking the nearest lower frame. It reads
 * the file directly from the data offset that WavFile::read reports. The source path lives in a
 * mutex-guarded static and is read once per hear call, so a setSource from another thread takes
 * effect on the next call. Anything that cannot be read leaves zeros.
 */
#include "platform/media/Microphone.h"

#include "platform/media/WavFile.h"

#include <memory>
#include <mutex>

namespace {

std::mutex& sourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& sourcePath()
{
    static std::string path;
    return path;
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

int16_t sampleAt(const uint8_t* frame, int bitsPerSample)
{
    if (bitsPerSample == 8)
        return int16_t((int(frame[0]) - 128) * 256);
    // This reads a 16-bit little-endian value from the frame's first two bytes, which is the first
    // channel.
    return int16_t(uint16_t(frame[0] | frame[1] << 8));
}

} // namespace

void Microphone::setSource(const std::string& path)
{
    std::lock_guard lock(sourceMutex());
    sourcePath() = path;
}

std::string Microphone::source()
{
    std::lock_guard lock(sourceMutex());
    return sourcePath();
}

std::vector<int16_t> Microphone::hear(uint64_t first, size_t count, int sampleRate)
{
    std::vector<int16_t> samples(count, 0);
    const std::string path = source();
    std::optional<WavFile> wav = path.empty() ? std::nullopt : WavFile::read(path);
    if (!wav || sampleRate <= 0)
        return samples;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return samples;

    const uint64_t sourceFrames = wav->frameCount();
    const int frameSize = wav->bytesPerFrame();
    uint64_t nextFrame = UINT64_MAX;  // the source frame the file position is at
    for (size_t i = 0; i < count; ++i) {
        // This picks the nearest lower source frame. For an 8000 Hz source heard at 16000 with
        // first 0, outputs 0 to 3 read frames 0, 0, 1, 1.
        const uint64_t frame = (first + i) * uint64_t(wav->sampleRate) / uint64_t(sampleRate);
        if (frame >= sourceFrames)
            break;
        // It seeks only when the frame is not the one right after the last read, so consecutive
        // frames are read without seeking.
        if (frame != nextFrame &&
            std::fseek(file.get(), long(wav->dataOffset + frame * uint64_t(frameSize)), SEEK_SET) != 0)
            break;
        uint8_t bytes[4];
        // A short read stops the loop, and the remaining samples stay zero.
        if (std::fread(bytes, 1, size_t(frameSize), file.get()) != size_t(frameSize))
            break;
        nextFrame = frame + 1;
        samples[i] = sampleAt(bytes, wav->bitsPerSample);
    }
    return samples;
}
