#pragma once

// The voice message the local concierge sends: a few seconds of recorded Mandarin speech as an AMR-NB
// file of 12.2 kbit/s frames, shipped with the service's sources.

#include <string>

class ConciergeVoice {
public:
    ConciergeVoice() = delete;

    static std::string clipPath();
};
