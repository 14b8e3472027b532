/*
 * Builds photo items from either a picture or an address; each factory fills only one field, and
 * the caption is the address only when no picture is set.
 */
#include "platform/ui/PhotoBrowserItem.h"

std::shared_ptr<PhotoBrowserItem> PhotoBrowserItem::fromImage(std::shared_ptr<UIImage> image)
{
    auto item = std::make_shared<PhotoBrowserItem>();
    item->image_ = std::move(image);
    return item;
}

std::shared_ptr<PhotoBrowserItem> PhotoBrowserItem::fromUrl(std::string url)
{
    auto item = std::make_shared<PhotoBrowserItem>();
    item->url_ = std::move(url);
    return item;
}

std::string PhotoBrowserItem::caption() const
{
    return image_ ? std::string() : url_;
}
