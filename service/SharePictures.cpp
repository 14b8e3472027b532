/*
 * Encodes two share pictures, each once, into a function-local static. Both are drawn from a block
 * pattern of a fixed-seed generator, so the bytes are the same on every run. Because a static is
 * built on first call, a failed encoding throws from that call, and a later call tries again.
 */
#include "service/SharePictures.h"

#include "platform/ui/ImageCodec.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Squares of `block` pixels in colours at random: detail that JPEG cannot drop, large enough that the
// first squeezes keep it.
Bitmap squares(int width, int height, int block)
{
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.rgba.resize(size_t(width) * size_t(height) * 4);
    // One extra cell per axis covers the partial block at the edge: 1600 / 6 gives 266 full blocks
    // plus one of 4 pixels, so 267 columns.
    int columns = width / block + 1;
    std::vector<uint8_t> colours(size_t(columns) * size_t(height / block + 1) * 3);
    uint32_t seed = 2026;
    for (uint8_t& colour : colours) {
        seed = seed * 1103515245u + 12345u;
        // One bit of the generator's state sets each channel to 0 or 255, so every cell is one of
        // eight colours.
        colour = (seed >> 16) & 1 ? 255 : 0;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* colour = colours.data() + (size_t(y / block) * size_t(columns) + size_t(x / block)) * 3;
            uint8_t* pixel = bitmap.rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            std::copy(colour, colour + 3, pixel);
            pixel[3] = 255;
        }
    }
    return bitmap;
}

std::string text(const std::optional<Data>& data)
{
    if (!data)
        throw std::runtime_error("share picture not encoded");
    return std::string(data->bytes.begin(), data->bytes.end());
}

} // namespace

const std::string& SharePictures::large()
{
    static const std::string jpeg = text(ImageCodec::encodeJpeg(squares(1600, 1200, 6), 0.9));
    return jpeg;
}

const std::string& SharePictures::small()
{
    static const std::string jpeg = [] {
        // A 120 x 90 card in teal shades: a few kilobytes, well within the limit.
        Bitmap card = squares(120, 90, 30);
        for (size_t at = 0; at < card.rgba.size(); at += 4) {
            // Red becomes 0 or 63 and green and blue 128 or 191, which turns the eight colours
            // into teal shades.
            card.rgba[at] = uint8_t(card.rgba[at] / 4);
            card.rgba[at + 1] = uint8_t(128 + card.rgba[at + 1] / 4);
            card.rgba[at + 2] = uint8_t(128 + card.rgba[at + 2] / 4);
        }
        return text(ImageCodec::encodeJpeg(card, 0.9));
    }();
    return jpeg;
}
