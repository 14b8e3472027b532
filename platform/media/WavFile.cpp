/*
 * Finds where a PCM WAV file's format and samples lie by walking its chunks from just past the
 * 12-byte RIFF header, and writes the fixed 44-byte header used for new files. The walk needs the
 * "fmt " chunk before the "data" chunk and stops at the data chunk. Everything else is skipped by
 * its declared size.
 */
#include "platform/media/WavFile.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A file has few chunks; a walk longer than this is a file made to stall the reader.
constexpr int kMaxChunks = 64;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Reads from the last byte down, so the bytes 44 AC 00 00 give 44100.
uint32_t readLe(const uint8_t* bytes, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Low byte first, the order readLe expects.
void writeLe(FILE* file, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        std::fputc(int((value >> (8 * i)) & 0xFF), file);
}

bool validFormat(const WavFile& wav)
{
    return (wav.channels == 1 || wav.channels == 2) && (wav.bitsPerSample == 8 || wav.bitsPerSample == 16) &&
           wav.sampleRate >= 1 && wav.sampleRate <= 192000;
}

} // namespace

std::optional<WavFile> WavFile::read(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    uint8_t riff[12];
    if (std::fread(riff, 1, sizeof riff, file.get()) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::fseek(file.get(), 0, SEEK_END);
    const uint64_t fileSize = uint64_t(std::ftell(file.get()));
    uint64_t at = sizeof riff;

    WavFile wav;
    bool haveFormat = false;
    // A chunk is visited only while a whole 8-byte header still fits before the end of the file.
    for (int chunk = 0; chunk < kMaxChunks && at + 8 <= fileSize; ++chunk) {
        uint8_t header[8];
        if (std::fseek(file.get(), long(at), SEEK_SET) != 0 || std::fread(header, 1, 8, file.get()) != 8)
            return std::nullopt;
        const uint32_t size = readLe(header + 4, 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            uint8_t format[16];
            // A longer format chunk is accepted; only its first 16 bytes are read, and the step
            // past the chunk skips the rest.
            if (size < sizeof format || std::fread(format, 1, sizeof format, file.get()) != sizeof format)
                return std::nullopt;
            if (readLe(format, 2) != 1)  // integer PCM only
                return std::nullopt;
            wav.channels = int(readLe(format + 2, 2));
            wav.sampleRate = int(readLe(format + 4, 4));
            wav.bitsPerSample = int(readLe(format + 14, 2));
            haveFormat = validFormat(wav);
            if (!haveFormat)
                return std::nullopt;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat)
                return std::nullopt;
            wav.dataOffset = at + 8;
            // The size is clamped to what the file still holds, then cut to whole frames. With
            // 16-bit stereo (4 bytes a frame), 1001 bytes become 1000.
            wav.dataSize = std::min<uint64_t>(size, fileSize - wav.dataOffset);
            wav.dataSize -= wav.dataSize % uint64_t(wav.bytesPerFrame());
            return wav;
        }
        // For example, a 7-byte chunk moves `at` on by 16.
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

void WavFile::writeHeader(FILE* file, int sampleRate, int channels, int bitsPerSample, uint32_t dataSize)
{
    const uint32_t bytesPerFrame = uint32_t(channels * bitsPerSample / 8);
    std::fwrite("RIFF", 1, 4, file);
    // 36 counts "WAVE", the 24-byte format chunk and the 8-byte data header.
    writeLe(file, 36 + dataSize, 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    writeLe(file, 16, 4);
    writeLe(file, 1, 2);
    writeLe(file, uint32_t(channels), 2);
    writeLe(file, uint32_t(sampleRate), 4);
    // The byte rate: 44100 frames at 4 bytes a frame gives 176400.
    writeLe(file, uint32_t(sampleRate) * bytesPerFrame, 4);
    writeLe(file, bytesPerFrame, 2);
    writeLe(file, uint32_t(bitsPerSample), 2);
    std::fwrite("data", 1, 4, file);
    writeLe(file, dataSize, 4);
}
