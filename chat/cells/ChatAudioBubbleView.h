#pragma once

// ChatAudioBubbleView: the bubble of a voice message, 81 × 41: the voice icon, which animates through
// four frames a second while the message plays, the length in seconds ("7'") beside it and, on the
// other side's messages that were never played, a small red mark on the bubble's top edge. A tap
// raises "kRouterEventAudioBubbleTapEventName"; playing is the chat screen's work.
//
// Ownership and thread as for every bubble.

#include "chat/cells/ChatBaseBubbleView.h"
#include "platform/ui/UILabel.h"

#include <vector>

inline const std::string kRouterEventAudioBubbleTapEventName = "kRouterEventAudioBubbleTapEventName";

class ChatAudioBubbleView : public ChatBaseBubbleView {
public:
    explicit ChatAudioBubbleView(CGRect frame = {});

    const std::shared_ptr<UIImageView>& animationImageView() const { return animationImageView_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UIView>& isReadView() const { return isReadView_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model);
    // A voice's length as its bubble shows it: "7'", or nothing for an unknown length (0).
    static std::string lengthText(int64_t seconds);
    void bubbleViewPressed(UITapGestureRecognizer* recognizer) override;

    void startAudioAnimation();
    // Stops and shows the icon at rest.
    void stopAudioAnimation();

private:
    std::shared_ptr<UIImageView> animationImageView_;
    std::shared_ptr<UILabel> timeLabel_;
    std::vector<std::shared_ptr<UIImage>> senderAnimationImages_;
    std::vector<std::shared_ptr<UIImage>> recevierAnimationImages_;
    std::shared_ptr<UIView> isReadView_;
};
