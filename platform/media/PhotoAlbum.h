#pragma once

// PhotoAlbum: the phone's album of saved photos, where an app puts a picture the user chose to keep
// (UIImageWriteToSavedPhotosAlbum). Headless, the album is the folder "Photos" of the data folder:
// each saved picture is one file holding the picture's own PNG or JPEG bytes, named IMG_0001.jpg,
// IMG_0002.png, ... in the order saved. Only a picture is saved: an image without bytes (a named
// resource, a placeholder) or whose bytes do not decode is refused, and the album is left as it was.
// Each file is written whole or not at all (a temporary file, then a rename).
//
// Class operations only; main thread. The completion hears of the outcome afterwards, on the main
// queue, as on the phone.

#include "platform/foundation/NSError.h"
#include "platform/ui/UIImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PhotoAlbum {
public:
    using Completion = std::function<void(std::optional<NSError> error)>;
    static constexpr const char* errorDomain = "PhotoAlbum";
    static constexpr long noPictureError = 1;
    static constexpr long writeError = 2;
    // The user info key of a write error's reason in a person's words ("the disk is full").
    static constexpr const char* reasonKey = "NSLocalizedFailureReason";

    // Adds `image` to the album; `completion` (may be empty) is told nothing or the error.
    static void saveImage(const std::shared_ptr<UIImage>& image, Completion completion);

    // The album's folder (made on the first save).
    static std::string folder();
    // The album's pictures, oldest first; nothing when the folder cannot be read.
    static std::optional<std::vector<std::string>> photos();

    PhotoAlbum() = delete;
};
