#pragma once

// ChatImageBubbleView: the bubble of a picture message. The picture's longer side is 120 points and
// the other keeps its proportion (a picture of unknown size shows as a 120-point square). Own
// messages show their own picture; the other side's show the thumbnail, else the picture, else the
// remote picture loaded over the "imageDownloadFail.png" placeholder. A tap raises
// "kRouterEventImageBubbleTapEventName".
//
// Ownership and thread as for every bubble.

#include "chat/cells/ChatBaseBubbleView.h"

inline const std::string kRouterEventImageBubbleTapEventName = "kRouterEventImageBubbleTapEventName";

class ChatImageBubbleView : public ChatBaseBubbleView {
public:
    explicit ChatImageBubbleView(CGRect frame = {});

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    CGSize sizeThatFits(CGSize size) const override;
    void layoutSubviews() override;
    static double heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model);
    void bubbleViewPressed(UITapGestureRecognizer* recognizer) override;

private:
    std::shared_ptr<UIImageView> imageView_;
};
