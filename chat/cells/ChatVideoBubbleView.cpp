/*
 * Adds a play button to an image bubble and keeps it centred; releasing it calls playVideoAction,
 * which routes the video tap event.
 */
#include "chat/cells/ChatVideoBubbleView.h"

namespace {

constexpr double kPlayButtonSide = 50;

} // namespace

ChatVideoBubbleView::ChatVideoBubbleView(CGRect frame) : ChatImageBubbleView(frame)
{
    videoPlayButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    videoPlayButton_->setFrame(CGRectMake(0, 0, kPlayButtonSide, kPlayButtonSide));
    videoPlayButton_->setBackgroundImage(UIImage::imageNamed("chat_video_play.png"), UIControlStateNormal);
    // The bubble owns its button, so the button never calls a bubble that is gone.
    videoPlayButton_->addTarget(this, [this](UIControl*) { playVideoAction(); }, UIControlEventTouchUpInside);
    addSubview(videoPlayButton_);
}

void ChatVideoBubbleView::layoutSubviews()
{
    // The image bubble lays itself out first, then the button is centred in the bounds: a 120 by
    // 90 bubble puts it at 35, 20.
    ChatImageBubbleView::layoutSubviews();
    CGRect b = bounds();
    videoPlayButton_->setFrame(CGRectMake(b.width() / 2 - kPlayButtonSide / 2, b.height() / 2 - kPlayButtonSide / 2,
                                          kPlayButtonSide, kPlayButtonSide));
}

void ChatVideoBubbleView::playVideoAction()
{
    routeEvent(kRouterEventChatCellVideoTapEventName);
}
