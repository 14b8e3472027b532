#pragma once

// The chat's face of the AMR/WAV conversion: the voice device converts received AMR voice messages to
// WAV for playing and recorded WAV files to AMR for sending. Class operations only; any thread.
// Paths are UTF-8, as the file system takes them.

#include <string>

class VoiceConverter {
public:
    VoiceConverter() = delete;

    // 1 when the file begins with "#!AMR\n" / with "ID3", else 0.
    static int isAMRFile(const std::string& path);
    static int isMP3File(const std::string& path);

    // 0 when at least one frame was converted, else 1. The WAV-to-AMR road takes mono 16-bit input.
    static int amrToWav(const std::string& amrPath, const std::string& wavSavePath);
    static int wavToAmr(const std::string& wavPath, const std::string& amrSavePath);
};
