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

// PNG (RGBA) of `bitmap`.
Data pngPicture(const Bitmap& bitmap);

// `jpeg` made exactly `size` bytes long by a comment segment after its start marker; a decoder sees
// the same picture. `size` must leave room for the segment's four bytes.
Data paddedJpeg(const Data& jpeg, size_t size);
