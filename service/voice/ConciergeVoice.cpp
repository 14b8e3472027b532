#include "service/voice/ConciergeVoice.h"

#include <filesystem>

std::string ConciergeVoice::clipPath()
{
    return (std::filesystem::path(CORVEL_SOURCE_DIR) / "service/voice/concierge-voice.amr").string();
}
