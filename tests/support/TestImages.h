#pragma once

// Picture bytes for tests: the least that the platform reads as a PNG of a given size (the signature
// and the start of the header chunk; nothing is drawn).

#include <cstdint>
#include <string>

inline std::string pngBytes(uint32_t width, uint32_t height)
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}
