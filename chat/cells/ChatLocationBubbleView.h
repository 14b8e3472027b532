#pragma once

// ChatLocationBubbleView: the bubble of a location message: a map preview picture with the address
// in small white text along its lower edge. The bubble is 111 high and as wide as the address needs,
// between the preview's 95 points and 130 points of text. A tap raises
// "kRouterEventLocationBubbleTapEventName".
//
// Ownership and thread as for every bubble.

#include "chat/cells/ChatBaseBubbleView.h"
#include "platform/ui/UILabel.h"

inline const std::string kRouterEventLocationBubbleTapEventName = "kRouterEventLocationBubbleTapEventName";

class ChatLocationBubbleView : public ChatBaseBubbleView {
public:
    explicit ChatLocationBubbleView(CGRect frame = {});

    const std::shared_ptr<UIImageView>& locationImageView() const { return locationImageView_; }
    const std::shared_ptr<UILabel>& addressLabel() const { return addressLabel_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model);
    void bubbleViewPressed(UITapGestureRecognizer* recognizer) override;

private:
    std::shared_ptr<UIImageView> locationImageView_;
    std::shared_ptr<UILabel> addressLabel_;
};
