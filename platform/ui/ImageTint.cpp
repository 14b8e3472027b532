/*
 * Hands the image to imageWithTint with the level clamped to 0..1; no image gives null.
 */
#include "platform/ui/ImageTint.h"

#include <algorithm>

std::shared_ptr<UIImage> ImageTint::apply(const std::shared_ptr<UIImage>& image, UIColor color, double level)
{
    if (!image)
        return nullptr;
    return image->imageWithTint({color, std::clamp(level, 0.0, 1.0)});
}
