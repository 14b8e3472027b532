/*
 * Shows a voice message as a fixed-size bubble. setModel takes the side, the length, the played
 * flag and the playing flag from the model: it picks the rest icon and four-frame animation for
 * that side, hides or shows the red mark, and starts or stops the animation. layoutSubviews puts
 * the icon and length on the right for own messages and on the left for the other side's, with the
 * mark above the length's end. Since the size never depends on the model, sizeThatFits and
 * heightForBubbleWithObject always agree. A tap is routed as the audio bubble's event.
 */
#include "chat/cells/ChatAudioBubbleView.h"

namespace {

// Sizes in points; the bubble is always 81 × 41, whatever the model holds.
constexpr double kIconSide = 25;
constexpr double kTimeWidth = 30;
constexpr double kTimeHeight = 15;
constexpr double kMarkSide = 10;
constexpr double kBubbleWidth = 81;
constexpr double kBubbleHeight = 41;

const char* const kSenderRestIcon = "chat_sender_audio_playing_full";
const char* const kReceiverRestIcon = "chat_receiver_audio_playing_full";

// Makes four frames named prefix plus 0 to 3, so "chat_sender_audio_playing_00" gives
// "chat_sender_audio_playing_000" through "chat_sender_audio_playing_003".
std::vector<std::shared_ptr<UIImage>> framesNamed(const std::string& prefix)
{
    std::vector<std::shared_ptr<UIImage>> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(UIImage::imageNamed(prefix + std::to_string(i)));
    return frames;
}

} // namespace

ChatAudioBubbleView::ChatAudioBubbleView(CGRect frame) : ChatBaseBubbleView(frame)
{
    animationImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kIconSide, kIconSide));
    // The four frames then take one second per cycle.
    animationImageView_->setAnimationDuration(1.0);
    addSubview(animationImageView_);

    timeLabel_ = std::make_shared<UILabel>(CGRectMake(0, 0, kTimeWidth, kTimeHeight));
    timeLabel_->setFont(UIFont::boldSystemFontOfSize(14));
    timeLabel_->setTextAlignment(NSTextAlignment::Center);
    timeLabel_->setTextColor(UIColor::grayColor());
    timeLabel_->setBackgroundColor(UIColor::clearColor());
    addSubview(timeLabel_);

    isReadView_ = std::make_shared<UIView>(CGRectMake(0, 0, kMarkSide, kMarkSide));
    isReadView_->setBackgroundColor(UIColor::redColor());
    isReadView_->layer().setCornerRadius(kMarkSide / 2);
    isReadView_->setClipsToBounds(true);
    addSubview(isReadView_);

    senderAnimationImages_ = framesNamed("chat_sender_audio_playing_00");
    // This prefix has no underscore before "00", so its frames are
    // "chat_receiver_audio_playing000" to "chat_receiver_audio_playing003".
    recevierAnimationImages_ = framesNamed("chat_receiver_audio_playing00");
}

void ChatAudioBubbleView::setModel(std::shared_ptr<MessageModel> model)
{
    ChatBaseBubbleView::setModel(std::move(model));
    const auto& shown = this->model();
    if (!shown)
        return;
    // Set for every model, unknown included: a reused bubble must not keep another message's length.
    timeLabel_->setText(lengthText(shown->time()));
    if (shown->isSender()) {
        isReadView_->setHidden(true);
        animationImageView_->setImage(UIImage::imageNamed(kSenderRestIcon));
        animationImageView_->setAnimationImages(senderAnimationImages_);
    } else {
        // The red mark shows on the other side's voice only until the model says it was played.
        isReadView_->setHidden(shown->isPlayed());
        animationImageView_->setImage(UIImage::imageNamed(kReceiverRestIcon));
        animationImageView_->setAnimationImages(recevierAnimationImages_);
    }
    // Decided again for each model, so a reused bubble that was animating stops unless this
    // message is playing.
    if (shown->isPlaying())
        startAudioAnimation();
    else
        stopAudioAnimation();
}

std::string ChatAudioBubbleView::lengthText(int64_t seconds)
{
    // 7 gives "7'"; 0 or less gives an empty text.
    return seconds > 0 ? std::to_string(seconds) + "'" : "";
}

CGSize ChatAudioBubbleView::sizeThatFits(CGSize) const
{
    return {kBubbleWidth, kBubbleHeight};
}

double ChatAudioBubbleView::heightForBubbleWithObject(const std::shared_ptr<MessageModel>&)
{
    return kBubbleHeight;
}

void ChatAudioBubbleView::layoutSubviews()
{
    ChatBaseBubbleView::layoutSubviews();
    CGRect b = bounds();
    // In the 81 × 41 bubble the icon's top is 8 and the length's 13, both centred on the bubble's
    // middle.
    double iconY = b.height() / 2 - kIconSide / 2;
    double timeY = iconY + kIconSide / 2 - kTimeHeight / 2;
    if (model() && model()->isSender()) {
        // Own side: the icon sits 8 points plus the 5-point pointer from the right edge, x 43, and
        // the length 5 points before it, x 8.
        double iconX = b.width() - 5 - kIconSide - 8;
        animationImageView_->setFrame(CGRectMake(iconX, iconY, kIconSide, kIconSide));
        timeLabel_->setFrame(CGRectMake(iconX - 5 - kTimeWidth, timeY, kTimeWidth, kTimeHeight));
        return;
    }
    // Other side: icon at x 13, length at x 48, and the mark at 73, -5, so it overhangs the top
    // edge by half, over the length's right end.
    animationImageView_->setImage(UIImage::imageNamed(kReceiverRestIcon));
    animationImageView_->setFrame(CGRectMake(13, iconY, kIconSide, kIconSide));
    double timeX = 13 + kIconSide + 10;
    timeLabel_->setFrame(CGRectMake(timeX, timeY, kTimeWidth, kTimeHeight));
    isReadView_->setFrame(CGRectMake(timeX + kTimeWidth - 5, -5, kMarkSide, kMarkSide));
}

void ChatAudioBubbleView::startAudioAnimation()
{
    animationImageView_->startAnimating();
}

void ChatAudioBubbleView::stopAudioAnimation()
{
    animationImageView_->stopAnimating();
}

void ChatAudioBubbleView::bubbleViewPressed(UITapGestureRecognizer*)
{
    routeEvent(kRouterEventAudioBubbleTapEventName);
}
