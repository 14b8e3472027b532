#pragma once

// Decoded pixels: rows of 8-bit RGBA, top row first, no padding, alpha straight (not premultiplied).
// A picture without transparency has alpha 255 everywhere and `opaque` set, which lets scaling and
// encoding skip the alpha work. A plain value: copy or move it like any other.

#include <cstdint>
#include <vector>

struct Bitmap {
    int width = 0;
    int height = 0;
    bool opaque = true;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    bool isEmpty() const { return width <= 0 || height <= 0; }
};
