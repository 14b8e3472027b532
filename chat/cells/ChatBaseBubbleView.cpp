#include "chat/cells/ChatBaseBubbleView.h"

#include "platform/ui/ImageTint.h"

namespace {

// The own side's bubble colour and how strongly it covers the picture.
const UIColor kSenderTint = UIColor::colorWithRed(0.2, 196.0 / 225, 219.0 / 225, 1.0);
constexpr double kSenderTintLevel = 0.5;
constexpr double kPointerWidth = 5;
constexpr double kContentInset = 8;

} // namespace

ChatBaseBubbleView::ChatBaseBubbleView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
    // The bubble owns its recogniser, so the recogniser never calls a bubble that is gone.
    addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        [this](UIGestureRecognizer* recognizer) { bubbleViewPressed(static_cast<UITapGestureRecognizer*>(recognizer)); }));
    backImageView_ = std::make_shared<UIImageView>(bounds());
    backImageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    backImageView_->setUserInteractionEnabled(true);
    backImageView_->setMultipleTouchEnabled(true);
    addSubview(backImageView_);
}

void ChatBaseBubbleView::setModel(std::shared_ptr<MessageModel> model)
{
    model_ = std::move(model);
    if (!model_)
        return;
    // Only the column after the left cap and the row after the top cap stretch, so the pointer and
    // the rounded corners keep their shape.
    if (model_->isSender()) {
        auto tinted = ImageTint::apply(UIImage::imageNamed("chat_sender_bg"), kSenderTint, kSenderTintLevel);
        backImageView_->setImage(tinted->stretchableImageWithLeftCapWidth(5, 35));
    } else {
        backImageView_->setImage(UIImage::imageNamed("chat_receiver_bg")->stretchableImageWithLeftCapWidth(35, 35));
    }
}

void ChatBaseBubbleView::progress(double value)
{
    (void)value;
}

double ChatBaseBubbleView::heightForBubbleWithObject(const std::shared_ptr<MessageModel>&)
{
    return 30;
}

void ChatBaseBubbleView::bubbleViewPressed(UITapGestureRecognizer*)
{
    routeEvent(kRouterEventChatCellBubbleTapEventName);
}

void ChatBaseBubbleView::routeEvent(const std::string& name, Value::Dictionary extra)
{
    extra["message"] = Value(std::static_pointer_cast<AppObject>(model_));
    routerEventWithName(name, Value(std::move(extra)));
}

CGRect ChatBaseBubbleView::contentFrame() const
{
    CGRect b = bounds();
    double x = model_ && model_->isSender() ? kContentInset : kContentInset + kPointerWidth;
    return CGRectMake(x, kContentInset, b.width() - 2 * kContentInset - kPointerWidth, b.height() - 2 * kContentInset);
}
