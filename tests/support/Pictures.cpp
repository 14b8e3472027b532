#include "support/Pictures.h"

#include "platform/ui/ImageCodec.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>

Bitmap photoBitmap(int width, int height, int grain)
{
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.rgba.resize(size_t(width) * size_t(height) * 4);
    uint32_t seed = 12345;
    size_t at = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int base[3] = {x * 255 / width, y * 255 / height, (x + y) * 127 / (width + height)};
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1103515245u + 12345u;
                int noise = grain ? int((seed >> 16) % uint32_t(grain)) - grain / 2 : 0;
                bitmap.rgba[at++] = uint8_t(std::clamp(base[c] + noise, 0, 255));
            }
            bitmap.rgba[at++] = 255;
        }
    }
    return bitmap;
}

Data jpegPhoto(int width, int height, int grain, double quality)
{
    auto jpeg = ImageCodec::encodeJpeg(photoBitmap(width, height, grain), quality);
    if (!jpeg)
        throw std::runtime_error("test picture not encoded");
    return *jpeg;
}

Data pngPicture(const Bitmap& bitmap)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width);
    image.height = png_uint_32(bitmap.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.rgba.data(), 0, nullptr))
        throw std::runtime_error("test picture not encoded");
    Data png{std::vector<uint8_t>(size)};
    if (!png_image_write_to_memory(&image, png.bytes.data(), &size, 0, bitmap.rgba.data(), 0, nullptr))
        throw std::runtime_error("test picture not encoded");
    png.bytes.resize(size);
    return png;
}

Data paddedJpeg(const Data& jpeg, size_t size)
{
    size_t extra = size - jpeg.bytes.size();
    if (size < jpeg.bytes.size() + 4 || extra > 65535 + 2)
        throw std::runtime_error("cannot pad the test picture to that size");
    size_t length = extra - 2;  // the segment length counts its own two bytes, not the marker
    // Sized once and filled in place: GCC's bounds warning misreads growing inserts at -O2.
    std::vector<uint8_t> bytes(size, 'x');
    std::copy_n(jpeg.bytes.begin(), 2, bytes.begin());
    bytes[2] = 0xFF;
    bytes[3] = 0xFE;
    bytes[4] = uint8_t(length >> 8);
    bytes[5] = uint8_t(length & 0xFF);
    std::copy(jpeg.bytes.begin() + 2, jpeg.bytes.end(), bytes.begin() + 2 + extra);
    return Data{std::move(bytes)};
}
