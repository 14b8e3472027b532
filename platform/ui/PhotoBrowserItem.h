#pragma once

// One photo of the photo browser: a picture in hand, or the address of one on the web.
//
// Immutable; shared (std::shared_ptr) between the source that made it and the browser.

#include "platform/ui/UIImage.h"

#include <memory>
#include <string>

class PhotoBrowserItem {
public:
    static std::shared_ptr<PhotoBrowserItem> fromImage(std::shared_ptr<UIImage> image);
    static std::shared_ptr<PhotoBrowserItem> fromUrl(std::string url);

    const std::shared_ptr<UIImage>& image() const { return image_; }  // null for an address
    const std::string& url() const { return url_; }                   // empty for a picture
    // What the browser writes under it: the address of a photo not in hand; nothing under a picture,
    // which shows itself (with its name).
    std::string caption() const;

private:
    std::shared_ptr<UIImage> image_;
    std::string url_;
};
