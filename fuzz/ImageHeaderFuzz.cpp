// Pictures come from servers and from the image cache on disk; only their PNG or JPEG headers are
// read. Any bytes must give an image with a size that fits what the header can state, or no image.

#include "platform/ui/UIImage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ::Data bytes{std::vector<uint8_t>(data, data + size)};
    auto image = UIImage::imageWithData(bytes, "fuzzed");
    if (!image)
        return 0;
    // A PNG states its size in 31-bit numbers, a JPEG in 16-bit ones.
    CGSize pixels = image->size();
    if (!(pixels.width >= 0 && pixels.height >= 0 && pixels.width <= 2147483647.0 && pixels.height <= 2147483647.0))
        std::abort();
    (void)image->isOpaque();
    (void)image->description();
    return 0;
}
