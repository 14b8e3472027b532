#pragma once

// Sound files for the media tests: recorded speech (2.51 s, 8000 Hz 16-bit mono, with a LIST chunk
// before the samples) and its samples.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string speechWavPath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "tests/chat/voice/speech-8k.wav").string();
}

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<int16_t> samplesAfter(const std::string& bytes, size_t offset)
{
    std::vector<int16_t> samples((bytes.size() - offset) / 2);
    std::memcpy(samples.data(), bytes.data() + offset, samples.size() * 2);
    return samples;
}
