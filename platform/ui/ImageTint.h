#pragma once

// ImageTint: an image with a colour laid over its picture at a level from 0 (the picture as it is)
// to 1 (the colour wherever the picture is not transparent), as the outgoing chat bubble is coloured.
// Nothing is drawn: the tinted image records the colour and the level, keeps the name, size and caps
// of the original, and says so in its description.
//
// Class operations only; any thread (images are immutable).

#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

#include <memory>

class ImageTint {
public:
    // Null for no image; the level is held to 0..1.
    static std::shared_ptr<UIImage> apply(const std::shared_ptr<UIImage>& image, UIColor color, double level);

    ImageTint() = delete;
};
