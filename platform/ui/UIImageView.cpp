/*
 * Image view that takes no touches by default, sizes itself to its image and names the image it
 * currently shows.
 */
#include "platform/ui/UIImageView.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(image ? CGRect{{0, 0}, image->size()} : CGRect{}), image_(std::move(image))
{
    setUserInteractionEnabled(false);
}

CGSize UIImageView::sizeThatFits(CGSize) const
{
    return image_ ? image_->size() : CGSize{};
}

std::string UIImageView::displayImageName() const
{
    // The highlighted image shows only while highlighted and set; otherwise the plain image shows,
    // or nothing when there is none.
    auto shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    return shown ? shown->description() : std::string();
}

void UIImageView::descriptionExtras(std::vector<std::string>& extras) const
{
    if (animating_)
        extras.push_back("animating");
}
