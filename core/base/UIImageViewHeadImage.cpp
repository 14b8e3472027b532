/*
 * Picks an avatar image: the given placeholder when there is one, otherwise the chatListCellHead
 * image. The view and the user name are not read.
 */
#include "core/base/UIImageViewHeadImage.h"

#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"

std::shared_ptr<UIImage> imageWithUsername(UIImageView& /*imageView*/, const std::string& /*username*/,
                                           std::shared_ptr<UIImage> placeholder)
{
    if (placeholder)
        return placeholder;
    return UIImage::imageNamed("chatListCellHead");
}
