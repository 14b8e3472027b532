/*
 * Locates the concierge's voice clip in the source tree and works out how long an AMR-NB file
 * plays by walking its frames from the header on.
 */
#include "service/voice/ConciergeVoice.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

std::string ConciergeVoice::clipPath()
{
    // Built from the CORVEL_SOURCE_DIR macro, so the path points into the source tree given at
    // build time.
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "service/voice/concierge-voice.amr").string();
}

std::optional<int64_t> ConciergeVoice::durationSeconds(const Data& amr)
{
    static constexpr char kMagic[] = "#!AMR\n";
    static constexpr size_t kMagicSize = 6;
    // Bytes after the header byte, by frame type; the types no AMR-NB file uses carry none.
    static constexpr size_t kPayload[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t>& bytes = amr.bytes;
    if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0)
        return std::nullopt;
    int64_t frames = 0;
    for (size_t at = kMagicSize; at < bytes.size(); ++frames)
        at += 1 + kPayload[(bytes[at] >> 3) & 0x0f];
    // 50 frames make one second and the division truncates: 149 frames give 2, and 30 frames give
    // 0, which becomes 1.
    return std::max<int64_t>(1, frames / 50);
}
