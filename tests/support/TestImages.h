#pragma once

// Picture bytes for tests: a real PNG of a given size, and the bare start of one (the signature and
// the header chunk, no pixels) for headers that no encoder would write.

#include "support/Pictures.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline std::string pngBytes(uint32_t width, uint32_t height)
{
    Data png = pngPicture(photoBitmap(int(width), int(height), 0));
    return std::string(png.bytes.begin(), png.bytes.end());
}

inline std::string pngHeaderBytes(uint32_t width, uint32_t height)
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// Files named as pictures that are none, by file name: a JPEG cut in half, a PNG whose header claims
// 60000 x 60000 pixels over an 8 x 8 body, text, and nothing at all.
inline std::vector<std::pair<std::string, std::string>> undecodablePictures()
{
    Data jpeg = jpegPhoto(64, 40, 3, 0.8);
    std::string lyingPng = pngBytes(8, 8);
    lyingPng.replace(16, 8, std::string("\0\0\xEA\x60\0\0\xEA\x60", 8));
    return {
        {"cut.jpg", std::string(jpeg.bytes.begin(), jpeg.bytes.begin() + long(jpeg.bytes.size() / 2))},
        {"lying.png", lyingPng},
        {"letter.jpg", "a letter, not a picture"},
        {"empty.jpg", ""},
    };
}
