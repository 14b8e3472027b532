#pragma once

// ChatBarMoreView: the input bar's "more" panel, a row of 50-point buttons under the tool row. Room is
// made for four buttons; the photo library and the camera are the two this app offers. Taps go to the
// delegate (the chat screen), each only when one is set.
//
// Ownership: the panel owns its buttons; the delegate is held weakly. Main thread only.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIView.h"

#include <memory>

class ChatBarMoreView;

class ChatBarMoreViewDelegate {
public:
    virtual ~ChatBarMoreViewDelegate() = default;
    virtual void moreViewTakePicAction(ChatBarMoreView* moreView) = 0;
    virtual void moreViewPhotoAction(ChatBarMoreView* moreView) = 0;
    virtual void moreViewLocationAction(ChatBarMoreView* moreView) = 0;
    virtual void moreViewAudioCallAction(ChatBarMoreView* moreView) = 0;
    virtual void moreViewVideoCallAction(ChatBarMoreView* moreView) = 0;
};

class ChatBarMoreView : public UIView {
public:
    // Every type gives the same panel.
    ChatBarMoreView(CGRect frame, int type);

    std::weak_ptr<ChatBarMoreViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ChatBarMoreViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<UIButton>& photoButton() const { return photoButton_; }
    const std::shared_ptr<UIButton>& takePicButton() const { return takePicButton_; }
    // Never built in this app: no button leads to a location, a call or a video.
    const std::shared_ptr<UIButton>& locationButton() const { return locationButton_; }
    const std::shared_ptr<UIButton>& videoButton() const { return videoButton_; }
    const std::shared_ptr<UIButton>& audioCallButton() const { return audioCallButton_; }
    const std::shared_ptr<UIButton>& videoCallButton() const { return videoCallButton_; }

    // Button actions
    void photoAction();
    void takePicAction();
    void locationAction();
    void takeAudioCallAction();
    void takeVideoCallAction();

private:
    void setupSubviewsForType(int type);
    // Calls the delegate, when one is still there.
    void tellDelegate(void (ChatBarMoreViewDelegate::*callback)(ChatBarMoreView*));
    std::shared_ptr<UIButton> makeButton(CGRect frame, const std::string& image, const std::string& selectedImage,
                                         void (ChatBarMoreView::*action)());

    std::weak_ptr<ChatBarMoreViewDelegate> delegate_;
    std::shared_ptr<UIButton> photoButton_;
    std::shared_ptr<UIButton> takePicButton_;
    std::shared_ptr<UIButton> locationButton_;
    std::shared_ptr<UIButton> videoButton_;
    std::shared_ptr<UIButton> audioCallButton_;
    std::shared_ptr<UIButton> videoCallButton_;
};
