#pragma once

// The phone's microphone. There is no sound device here: what the microphone hears is a WAV file that
// a test or `corvel` supplies, heard from its start each time a recording starts and followed by
// silence; with no file, it hears silence. Any thread.

#include <cstdint>
#include <string>
#include <vector>

class Microphone {
public:
    Microphone() = delete;

    // The WAV file the microphone hears (integer PCM, any rate, 1 or 2 channels); empty for silence.
    static void setSource(const std::string& path);
    static std::string source();

    // `count` samples from position `first` (in samples at `sampleRate`) of what the microphone hears
    // since a recording started, 16-bit mono: the source's first channel taken at the nearest sample
    // of its own rate, zeros where the source has ended or cannot be read.
    static std::vector<int16_t> hear(uint64_t first, size_t count, int sampleRate);
};
