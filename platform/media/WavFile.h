#pragma once

// The layout of a PCM WAV file as the audio player, the recorder and the microphone stand-in read
// and write it: the format chunk's values and where the samples lie. Only chunk headers are read;
// the samples stay on disk.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct WavFile {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    uint64_t dataOffset = 0;  // where the samples begin
    uint64_t dataSize = 0;    // bytes of samples present in the file (at most what the chunk declares)

    int bytesPerFrame() const { return channels * bitsPerSample / 8; }
    uint64_t frameCount() const { return dataSize / uint64_t(bytesPerFrame()); }
    double duration() const { return double(frameCount()) / sampleRate; }

    // The layout of the file at `path`, or nothing when it cannot be read or is not a WAV file of
    // integer PCM (8 or 16 bits, 1 or 2 channels, 1 to 192000 samples a second) with a "data" chunk.
    static std::optional<WavFile> read(const std::string& path);

    // Writes the 44-byte header of a PCM WAV file with `dataSize` bytes of samples at the file's
    // current position.
    static void writeHeader(FILE* file, int sampleRate, int channels, int bitsPerSample, uint32_t dataSize);
};
