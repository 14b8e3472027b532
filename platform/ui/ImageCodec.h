#pragma once

// Reading and writing pictures: JPEG (libjpeg-turbo's TurboJPEG) and PNG (libpng) into pixels, pixels
// to any size, and pixels back to JPEG at a quality. Used for share thumbnails and chat pictures.
//
// Pictures come from pages, servers and peers, so every read is capped: bytes beyond maxBytes are
// refused, and so is a picture of more than maxPixels before any pixel memory is taken, except a
// JPEG of up to maxSourcePixels, which the library decodes at the largest of its reduced scales whose
// pixels fit maxPixels (a 48-megapixel photo at 7/8, a 200-megapixel one at 3/8). A picture that the
// library cannot read completely (a cut or corrupt file, even one it would only warn about) is no
// picture at all.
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
        uint64_t maxPixels = 40'000'000;         // pixels held at once: 160 MB
        uint64_t maxSourcePixels = 200'000'000;  // the largest JPEG taken, at a reduced scale
    };

    // The pixels of JPEG or PNG bytes, a large JPEG's at a reduced scale; nothing for any other
    // format, a picture over the limits, or a damaged one.
    static std::optional<Bitmap> decode(const Data& bytes, Limits limits);
    static std::optional<Bitmap> decode(const Data& bytes) { return decode(bytes, Limits()); }
    // Whether the bytes begin as JPEG or PNG bytes do; they may still not decode.
    static bool hasPictureSignature(const Data& bytes);
    // Whether JPEG or PNG bytes are refused for their size alone: more bytes than the limits take,
    // or a header that claims more pixels than decode takes. False for other bytes.
    static bool isTooLarge(const Data& bytes, Limits limits);
    static bool isTooLarge(const Data& bytes) { return isTooLarge(bytes, Limits()); }

    // `source` redrawn at width x height (each at least 1), the aspect ratio not kept: every target
    // pixel is the area-weighted mean of the source pixels under it, so shrinking by any factor keeps
    // the picture, not a sample of it. Transparent pixels lend no colour to their neighbours.
    static Bitmap scale(const Bitmap& source, int width, int height);
    // `source` shrunk, never enlarged, to at most `longestSide` pixels on its longer side, the aspect
    // ratio kept (each side at least 1): a thumbnail.
    static Bitmap scaledToFit(const Bitmap& source, int longestSide);

    // Baseline JPEG at `quality` from 0 to 1 (clamped; 0.5 is libjpeg's quality 50), 4:2:0 colour.
    // JPEG has no transparency: see-through pixels are laid over white first. Nothing for an empty
    // bitmap.
    static std::optional<Data> encodeJpeg(const Bitmap& bitmap, double quality);

    ImageCodec() = delete;
};
