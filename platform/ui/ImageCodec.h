#pragma once

// Reading and writing pictures: JPEG (libjpeg-turbo's TurboJPEG) and PNG (libpng) into pixels, pixels
// to any size, and pixels back to JPEG at a quality. Used for share thumbnails and chat pictures.
//
// Pictures come from pages, servers and peers, so every read is capped: bytes beyond maxBytes and
// pictures of more than maxPixels are refused before any pixel memory is taken, and a picture that
// the library cannot read completely (a cut or corrupt file, even one it would only warn about) is
// no picture at all.
//
// Class operations only; safe to call from any thread (each thread keeps its own library handles).

#include "platform/foundation/Value.h"
#include "platform/ui/Bitmap.h"

#include <cstddef>
#include <optional>

class ImageCodec {
public:
    struct Limits {
        size_t maxBytes = 64u << 20;
        uint64_t maxPixels = 40'000'000;  // a 40-megapixel photo, 160 MB of pixels
    };

    // The pixels of JPEG or PNG bytes; nothing for any other format, a picture over the limits, or a
    // damaged one.
    static std::optional<Bitmap> decode(const Data& bytes, Limits limits);
    static std::optional<Bitmap> decode(const Data& bytes) { return decode(bytes, Limits()); }
    // Whether the bytes begin as JPEG or PNG bytes do; they may still not decode.
    static bool hasPictureSignature(const Data& bytes);

    // `source` redrawn at width x height (each at least 1), the aspect ratio not kept: every target
    // pixel is the area-weighted mean of the source pixels under it, so shrinking by any factor keeps
    // the picture, not a sample of it. Transparent pixels lend no colour to their neighbours.
    static Bitmap scale(const Bitmap& source, int width, int height);

    // Baseline JPEG at `quality` from 0 to 1 (clamped; 0.5 is libjpeg's quality 50), 4:2:0 colour.
    // JPEG has no transparency: see-through pixels are laid over white first. Nothing for an empty
    // bitmap.
    static std::optional<Data> encodeJpeg(const Bitmap& bitmap, double quality);

    ImageCodec() = delete;
};
