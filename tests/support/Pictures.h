#pragma once

// Real encoded pictures for tests, made with the platform's codec (JPEG) and libpng (PNG).

#include "platform/foundation/Value.h"
#include "platform/ui/Bitmap.h"

#include <cstddef>
#include <cstdint>

// Opaque pixels with detail: a colour gradient with a pseudo-random grain of `grain` levels (0 for
// none). The same arguments always give the same pixels.
Bitmap photoBitmap(int width, int height, int grain);

// JPEG of photoBitmap at `quality` (0..1).
Data jpegPhoto(int width, int height, int grain, double quality);

// A large photo cheaply: a grey JPEG of one plane, a gradient down its height, width x height
// pixels (one byte each while it is made).
Data greyJpeg(int width, int height);

// A JPEG whose frame header claims width x height pixels over the body of a 16 x 16 picture.
Data jpegClaiming(uint16_t width, uint16_t height);

// PNG (RGBA) of `bitmap`.
Data pngPicture(const Bitmap& bitmap);

// `jpeg` made exactly `size` bytes long by a comment segment after its start marker; a decoder sees
// the same picture. `size` must leave room for the segment's four bytes.
Data paddedJpeg(const Data& jpeg, size_t size);
