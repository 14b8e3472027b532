#include "chat/cells/ChatImageBubbleView.h"

#include "platform/net/RemoteImageLoader.h"

namespace {

constexpr double kPictureSide = 120;

// The picture's size, with an unknown side making both 120.
CGSize pictureSize(const std::shared_ptr<MessageModel>& model)
{
    CGSize size = model ? model->size() : CGSize{};
    if (size.width == 0 || size.height == 0)
        return {kPictureSide, kPictureSide};
    return size;
}

} // namespace

ChatImageBubbleView::ChatImageBubbleView(CGRect frame) : ChatBaseBubbleView(frame)
{
    imageView_ = std::make_shared<UIImageView>();
    addSubview(imageView_);
}

void ChatImageBubbleView::setModel(std::shared_ptr<MessageModel> model)
{
    ChatBaseBubbleView::setModel(std::move(model));
    const auto& shown = this->model();
    if (!shown)
        return;
    RemoteImageLoader::shared().cancelLoad(imageView_.get());
    std::shared_ptr<UIImage> picture = shown->isSender() ? shown->image() : shown->thumbnailImage();
    if (!picture)
        picture = shown->image();
    if (picture) {
        imageView_->setImage(picture);
        return;
    }
    RemoteImageLoader::shared().loadImage(imageView_, shown->imageRemoteURL(), UIImage::imageNamed("imageDownloadFail.png"));
}

CGSize ChatImageBubbleView::sizeThatFits(CGSize) const
{
    CGSize size = pictureSize(model());
    if (size.width > size.height)
        return {kPictureSide + 21, size.height * kPictureSide / size.width + 16};
    return {size.width * kPictureSide / size.height + 21, kPictureSide + 16};
}

double ChatImageBubbleView::heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model)
{
    CGSize size = pictureSize(model);
    return size.width > size.height ? size.height * kPictureSide / size.width + 16 : kPictureSide + 16;
}

void ChatImageBubbleView::layoutSubviews()
{
    ChatBaseBubbleView::layoutSubviews();
    imageView_->setFrame(contentFrame());
}

void ChatImageBubbleView::bubbleViewPressed(UITapGestureRecognizer*)
{
    routeEvent(kRouterEventImageBubbleTapEventName);
}
