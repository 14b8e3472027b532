#include "platform/media/AmrFrame.h"

#include <cstdio>
#include <cstring>

std::optional<int> amrFrameBytes(uint8_t header)
{
    // The eight speech modes' counts follow from their bit rates (20 ms of bits, rounded to whole
    // bytes); a silence descriptor holds 39 bits, an empty frame none.
    static constexpr int kBitRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
    int type = (header >> 3) & 15;
    if (type < 8)
        return int(kBitRates[type] / 50.0 * 0.125 + 0.5);
    if (type == 8)
        return 5;
    if (type == 15)
        return 0;
    return std::nullopt;
}

bool amrFileDecodes(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char head[kAmrMagicSize + 1];
    size_t read = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (read < kAmrMagicSize || std::memcmp(head, kAmrMagic, kAmrMagicSize) != 0)
        return false;
    return read == kAmrMagicSize || amrFrameBytes(uint8_t(head[kAmrMagicSize])).has_value();
}
