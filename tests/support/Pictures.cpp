/*
 * Builds test pictures in memory: a repeatable RGBA gradient, encoded to JPEG by the platform
 * codec or to PNG by libpng, and a grey JPEG made with TurboJPEG. Two functions edit an encoded
 * JPEG's bytes instead, and every function throws std::runtime_error when it cannot make its
 * picture.
 */
#include "support/Pictures.h"

#include "platform/ui/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

Bitmap photoBitmap(int width, int height, int grain)
{
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.rgba.resize(size_t(width) * size_t(height) * 4);
    // The fixed seed and a linear congruential step per channel give the same grain on every call;
    // with grain 3, (seed >> 16) % 3 - 1 yields noise of -1, 0 or 1.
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

Data greyJpeg(int width, int height)
{
    std::vector<uint8_t> grey(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::fill_n(grey.begin() + long(y) * width, width, uint8_t(y * 255 / height));
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Pitch 0 makes TurboJPEG take each row as width bytes; `owned` frees its buffer even on
    // failure, and only after the return has copied it.
    int failed = tjCompress2(handle, grey.data(), width, 0, height, TJPF_GRAY, &out, &size, TJSAMP_GRAY, 80, 0);
    tjDestroy(handle);
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(out, tjFree);
    if (failed)
        throw std::runtime_error("test picture not encoded");
    return Data{std::vector<uint8_t>(out, out + size)};
}

Data jpegClaiming(uint16_t width, uint16_t height)
{
    Data jpeg = jpegPhoto(16, 16, 0, 0.5);
    // Starts past the two-byte start-of-image marker and takes the first baseline frame marker (FF
    // C0); after it come two length bytes and a precision byte, so height is at +5..+6 and width
    // at +7..+8, big-endian.
    for (size_t at = 2; at + 8 < jpeg.bytes.size(); ++at) {
        if (jpeg.bytes[at] == 0xFF && jpeg.bytes[at + 1] == 0xC0) {
            jpeg.bytes[at + 5] = uint8_t(height >> 8);
            jpeg.bytes[at + 6] = uint8_t(height);
            jpeg.bytes[at + 7] = uint8_t(width >> 8);
            jpeg.bytes[at + 8] = uint8_t(width);
            return jpeg;
        }
    }
    throw std::runtime_error("no frame header");
}

Data pngPicture(const Bitmap& bitmap)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width);
    image.height = png_uint_32(bitmap.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first pass, with no buffer, only reports the size needed; the second writes, and the
    // resize keeps the length libpng actually used.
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
    // Example: a 1000-byte JPEG padded to 1500 gives extra 500 and length 498, so bytes 2..501
    // hold the segment and the rest lands at 502..1499; a segment length cannot pass 65535.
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
