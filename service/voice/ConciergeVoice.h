#pragma once

// The voice message the local concierge sends: a few seconds of recorded Mandarin speech as an AMR-NB
// file of 12.2 kbit/s frames, shipped with the service's sources.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class ConciergeVoice {
public:
    ConciergeVoice() = delete;

    static std::string clipPath();
    // The whole seconds an AMR-NB file plays (20 ms a frame, at least 1), or none when the bytes do
    // not begin with the AMR magic.
    static std::optional<int64_t> durationSeconds(const Data& amr);
};
