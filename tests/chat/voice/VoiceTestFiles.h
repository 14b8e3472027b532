#pragma once

// Files for the voice tests: the recorded-speech fixtures, byte helpers, WAV files built to order, and
// the bare opencore-amr loops that the converters are held against.

#include <gtest/gtest.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::string;
using Samples = std::vector<int16_t>;

// 2.51 s of recorded English speech, 8000 Hz 16-bit mono, as ffmpeg writes it (with a LIST chunk).
inline std::string speechWavPath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "tests/chat/voice/speech-8k.wav").string();
}
constexpr size_t kSpeechWavSamples = 20080;

inline Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline Bytes le(uint32_t value, int size)
{
    Bytes out;
    for (int i = 0; i < size; ++i)
        out += char(value >> (8 * i));
    return out;
}

inline uint32_t readLe32(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + size_t(i)]);
    return value;
}

inline Bytes sampleBytes(const Samples& samples)
{
    return Bytes(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// The samples of a WAV file whose "data" chunk header ends at `dataOffset`.
inline Samples samplesOf(const Bytes& wav, size_t dataOffset)
{
    Samples samples((wav.size() - dataOffset) / 2);
    std::memcpy(samples.data(), wav.data() + dataOffset, samples.size() * 2);
    return samples;
}

inline Samples speechSamples()
{
    return samplesOf(readBytes(speechWavPath()), 78);
}

// A PCM WAV file of `samples`, with a format chunk of `formatSize` bytes and the chunks of `beforeData`
// between it and the "data" chunk.
inline Bytes wavFile(const Bytes& sampleData, uint32_t formatSize = 16, const Bytes& beforeData = {},
                     int channels = 1, int bits = 16)
{
    Bytes format = le(1, 2) + le(uint32_t(channels), 2) + le(8000, 4) +
                   le(uint32_t(8000 * channels * bits / 8), 4) + le(uint32_t(channels * bits / 8), 2) +
                   le(uint32_t(bits), 2);
    format.resize(formatSize, '\0');
    Bytes body = "WAVEfmt " + le(formatSize, 4) + format + beforeData + "data" +
                 le(uint32_t(sampleData.size()), 4) + sampleData;
    return "RIFF" + le(uint32_t(body.size()), 4) + body;
}

// The 48-byte header the converter writes for `frames` frames.
inline Bytes wavHeaderFor(uint32_t frames)
{
    return "RIFF" + le(320 * frames + 40, 4) + "WAVE" + "fmt " + le(20, 4) + le(1, 2) + le(1, 2) +
           le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + le(0, 4) + "data" + le(320 * frames, 4);
}

// The speech bytes after each frame type's header byte, as RFC 4867 gives them for AMR-NB.
inline int referenceFrameLength(uint8_t header)
{
    static const int kLengths[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, -1, -1, -1, -1, -1, -1, 0};
    return kLengths[(header >> 3) & 15];
}

// The bare decoder loop: every frame of an AMR file (after the magic) through one decoder.
inline Samples referenceDecode(const Bytes& amr)
{
    void* decoder = Decoder_Interface_init();
    Samples out;
    for (size_t at = 6; at < amr.size();) {
        size_t length = 1 + size_t(referenceFrameLength(uint8_t(amr[at])));
        if (at + length > amr.size())
            break;
        int16_t frame[160];
        Decoder_Interface_Decode(decoder, reinterpret_cast<const uint8_t*>(amr.data() + at), frame, 0);
        out.insert(out.end(), frame, frame + 160);
        at += length;
    }
    Decoder_Interface_exit(decoder);
    return out;
}

// The bare encoder loop: whole blocks of 160 samples, each at `modes[i % modes.size()]`.
inline Bytes referenceEncode(const Samples& samples, std::vector<Mode> modes = {MR122}, int dtx = 0)
{
    void* encoder = Encoder_Interface_init(dtx);
    Bytes amr = "#!AMR\n";
    for (size_t i = 0; (i + 1) * 160 <= samples.size(); ++i) {
        // The encoder works on the block in place, whatever its signature says: hand it a copy.
        int16_t block[160];
        std::memcpy(block, samples.data() + i * 160, sizeof block);
        uint8_t frame[64];
        int length = Encoder_Interface_Encode(encoder, modes[i % modes.size()], block, frame, 0);
        amr.append(reinterpret_cast<const char*>(frame), size_t(length));
    }
    Encoder_Interface_exit(encoder);
    return amr;
}

// Equality of two byte strings or sample lists that names the first difference instead of printing
// thousands of elements.
template <typename Sequence>
::testing::AssertionResult sameContent(const Sequence& actual, const Sequence& expected)
{
    size_t common = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "first difference at element " << i << " of " << actual.size();
    }
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " elements, expected " << expected.size();
    return ::testing::AssertionSuccess();
}
