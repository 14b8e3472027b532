#pragma once

// ChatVideoBubbleView: the bubble of a video message: its thumbnail as an image bubble shows a
// picture, with a 50-point play button in the middle. Releasing the play button raises
// "kRouterEventChatCellVideoTapEventName"; a tap elsewhere on the bubble raises the image event.
//
// Ownership and thread as for every bubble.

#include "chat/cells/ChatImageBubbleView.h"
#include "platform/ui/UIButton.h"

inline const std::string kRouterEventChatCellVideoTapEventName = "kRouterEventChatCellVideoTapEventName";

class ChatVideoBubbleView : public ChatImageBubbleView {
public:
    explicit ChatVideoBubbleView(CGRect frame = {});

    const std::shared_ptr<UIButton>& videoPlayButton() const { return videoPlayButton_; }
    void layoutSubviews() override;
    void playVideoAction();

private:
    std::shared_ptr<UIButton> videoPlayButton_;
};
