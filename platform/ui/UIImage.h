#pragma once

// An image. Images are named resources of the app (files under the resource folder); their pictures
// are never drawn, only their names and sizes matter. An image whose resource is missing still keeps
// its name (so a screen that names a missing picture still shows which one it meant) and has a zero
// size. Pictures from outside (files, downloads, a peer's data) are decoded once when the image is
// made, with ImageCodec's caps, so that bytes which only look like a picture make none; the app's own
// resources are read from their headers. Images are immutable and shared (std::shared_ptr); the
// variants (rendering mode, caps) are new images.

#include "platform/foundation/Value.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIGeometry.h"

#include <memory>
#include <optional>
#include <string>

enum class UIImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

class UIImage {
public:
    // Creation
    // Looks `name` up in the resource folder; without an extension ".png", "@2x.png" and ".jpg" are
    // tried in turn. Never null: a missing resource gives an image with the name and no picture.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // The largest picture file read whole; a larger file is no picture.
    static constexpr size_t kMaxFileBytes = 64u << 20;

    // An image read from a file (named after the file), or null when the file cannot be read, is
    // larger than kMaxFileBytes or is not a PNG or JPEG that decodes.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // Whether the file is a PNG or JPEG that makes no image for its size alone: a file larger than
    // kMaxFileBytes, or a picture larger than ImageCodec takes (ImageCodec::isTooLarge).
    static bool isTooLargeAPicture(const std::string& path);
    // An image from PNG or JPEG bytes whose pixels decode within ImageCodec's limits, or null (a cut
    // file, a header that claims more pixels than the limits or than the body holds, other bytes).
    // The pixels are not kept: an image holds its bytes, its size and its look.
    static std::shared_ptr<UIImage> imageWithData(const ::Data& data, const std::string& name = {});
    // A picture-less image without a name ([UIImage new]): an empty bar background.
    static std::shared_ptr<UIImage> emptyImage();

    // The folder that imageNamed searches; tests may point it elsewhere.
    static std::string resourceDirectory();
    static void setResourceDirectory(const std::string& path);

    UIImage(std::string name, CGSize size, double scale, bool hasPicture, bool opaque = false);

    // Properties
    const std::string& name() const { return name_; }
    CGSize size() const { return size_; }  // in points
    double scale() const { return scale_; }
    bool hasPicture() const { return hasPicture_; }
    // A picture that cannot let anything show through: a JPEG, or a PNG with neither an alpha channel
    // nor a transparency chunk. Judged from the file's headers only, so a PNG with an alpha channel
    // counts as see-through even when every pixel happens to be solid.
    bool isOpaque() const { return opaque_; }
    UIImageRenderingMode renderingMode() const { return renderingMode_; }
    // The PNG or JPEG bytes an image read from a file or from data was made from; empty for the
    // others. What a sent picture is encoded from.
    const ::Data& data() const { return data_; }
    UIEdgeInsets capInsets() const { return capInsets_; }
    // The colour laid over the picture and how strongly (0 to 1), when the image is a tinted variant.
    struct Tint {
        UIColor color;
        double level = 0;
        bool operator==(const Tint&) const = default;
    };
    const std::optional<Tint>& tint() const { return tint_; }

    // Variants
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;
    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets insets) const;
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(long leftCapWidth, long topCapHeight) const;
    std::shared_ptr<UIImage> imageWithTint(Tint tint) const;

    // "name" (or "<image>" without one), with "(missing)" when the resource was not found.
    std::string description() const;

private:
    std::string name_;
    CGSize size_;
    double scale_ = 1;
    bool hasPicture_ = false;
    bool opaque_ = false;
    UIImageRenderingMode renderingMode_ = UIImageRenderingMode::Automatic;
    UIEdgeInsets capInsets_;
    std::optional<Tint> tint_;
    ::Data data_;
};
