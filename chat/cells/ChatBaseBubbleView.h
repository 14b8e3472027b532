#pragma once

// ChatBaseBubbleView: the bubble of one chat message: a stretched background picture (tinted blue on
// the own, right-hand side) over which the subclasses show the message's text, picture, voice or
// place. A tap on the bubble goes up the responder chain as a router event with the row's model under
// "message"; each bubble kind raises its own event, and a bubble of this base class raises
// "kRouterEventChatCellBubbleTapEventName".
//
// Ownership: a cell owns its bubble (made once per cell) and the bubble holds the model it shows,
// replaced whenever the reused cell shows another. Main thread only.

#include "chat/base/MessageModel.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <string>

inline const std::string kRouterEventChatCellBubbleTapEventName = "kRouterEventChatCellBubbleTapEventName";

class ChatBaseBubbleView : public UIView {
public:
    explicit ChatBaseBubbleView(CGRect frame = {});

    const std::shared_ptr<MessageModel>& model() const { return model_; }
    // Keeps the model and sets the background of its side; subclasses show its content after this.
    virtual void setModel(std::shared_ptr<MessageModel> model);
    const std::shared_ptr<UIImageView>& backImageView() const { return backImageView_; }
    // No progress bar is ever made, so progress shows nowhere.
    const std::shared_ptr<UIView>& progressView() const { return progressView_; }
    void progress(double value);

    // The height of a bubble of this class for `model`, without making one.
    static double heightForBubbleWithObject(const std::shared_ptr<MessageModel>& model);

    // The tap, at the recogniser's location.
    virtual void bubbleViewPressed(UITapGestureRecognizer* recognizer);

protected:
    // Raises `name` up the responder chain with the model under "message" and any further details.
    void routeEvent(const std::string& name, Value::Dictionary extra = {});
    // Where the content sits: inset by 8 on every side within the width less the 5-point pointer,
    // shifted right by the pointer on the other side's bubbles, whose pointer is on the left.
    CGRect contentFrame() const;

private:
    std::shared_ptr<MessageModel> model_;
    std::shared_ptr<UIImageView> backImageView_;
    std::shared_ptr<UIView> progressView_;
};
