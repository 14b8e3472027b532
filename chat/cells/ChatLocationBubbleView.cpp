/*
 * Shows a location message as a map preview picture with a small white address label inside it,
 * sized from the address text. setModel fills the picture and the label from the model.
 * sizeThatFits measures the address to choose the width. layoutSubviews stretches the picture over
 * the content frame and pins the label near its lower edge.
 */
#include "chat/cells/ChatLocationBubbleView.h"

#include "platform/ui/TextLayout.h"

#include <algorithm>

namespace {

constexpr double kPreviewSide = 95;
constexpr double kAddressMaxWidth = 130;
constexpr double kAddressHeight = 25;
constexpr double kBubbleHeight = 111;

} // namespace

ChatLocationBubbleView::ChatLocationBubbleView(CGRect frame) : ChatBaseBubbleView(frame)
{
    locationImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kPreviewSide, kPreviewSide));
    addSubview(locationImageView_);
    addressLabel_ = std::make_shared<UILabel>();
    addressLabel_->setFont(UIFont::systemFontOfSize(10));
    addressLabel_->setTextColor(UIColor::whiteColor());
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setBackgroundColor(UIColor::clearColor());
    locationImageView_->addSubview(addressLabel_);
}

void ChatLocationBubbleView::setModel(std::shared_ptr<MessageModel> model)
{
    ChatBaseBubbleView::setModel(std::move(model));
    if (!this->model())
        return;
    locationImageView_->setImage(UIImage::imageNamed("chat_location_preview")->stretchableImageWithLeftCapWidth(10, 10));
    addressLabel_->setText(this->model()->address());
}

CGSize ChatLocationBubbleView::sizeThatFits(CGSize) const
{
    std::string address = model() ? model()->address() : std::string();
    // Measured with character wrapping within 130 points, so a long address never widens the bubble further.
    double width = TextLayout(address, addressLabel_->font(), kAddressMaxWidth).size().width;
    // The text width is held between 95 and 130, then 21 is added: a 60-point address gives 95 +
    // 21 = 116, and a 200-point one wraps to at most 130 and gives 151.
    return {std::max(std::min(width, kAddressMaxWidth), kPreviewSide) + 21, kBubbleHeight};
}

double ChatLocationBubbleView::heightForBubbleWithObject(const std::shared_ptr<MessageModel>&)
{
    return kBubbleHeight;
}

void ChatLocationBubbleView::layoutSubviews()
{
    ChatBaseBubbleView::layoutSubviews();
    locationImageView_->setFrame(contentFrame());
    CGRect preview = locationImageView_->bounds();
    // The label runs 5 points in from each side and starts 30 from the bottom, so its 25-point
    // height leaves 5 below it.
    addressLabel_->setFrame(CGRectMake(5, preview.height() - 30, preview.width() - 10, kAddressHeight));
}

void ChatLocationBubbleView::bubbleViewPressed(UITapGestureRecognizer*)
{
    routeEvent(kRouterEventLocationBubbleTapEventName);
}
