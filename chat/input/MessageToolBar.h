#pragma once

// MessageToolBar: the chat's input bar. A 46-point tool row holds a growing text input, the emoji
// button and the more button; below it the bar makes room for whichever bottom area is open: the
// keyboard, the emoji panel (FaceView, 200 points) or the more panel (ChatBarMoreView, 80 points).
// The bar grows and shrinks upwards, its lower edge staying put, and tells its delegate every new
// height. It hands the typed text over on the keyboard's Send key and on the emoji panel's send key.
//
// A record/keyboard toggle and the hold-to-talk handlers exist, but the toggle is placed in no view,
// so the recording road cannot be reached from the bar.
//
// Ownership: the bar owns its views, panels and images; the delegate is held weakly. Create it with
// std::make_shared; its buttons and panels are built when it first is about to join a superview.
// Main thread only.

#include "chat/input/FaceDelegate.h"
#include "chat/input/MessageToolBarDelegate.h"
#include "chat/input/PlaceholderTextView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"

#include <memory>

class MessageToolBar : public UIView, public UITextViewDelegate, public FaceDelegate {
public:
    // Creation and lifetime
    // The frame's height is raised to at least the resting height.
    explicit MessageToolBar(CGRect frame);
    ~MessageToolBar() override;
    static double defaultHeight() { return 46; }

    // Geometry: never lower than the resting height.
    void setFrame(CGRect frame) override;

    // Delegate
    std::weak_ptr<MessageToolBarDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MessageToolBarDelegate> delegate) { delegate_ = std::move(delegate); }

    // Parts; the panels may be supplied before the bar joins a superview.
    const std::shared_ptr<PlaceholderTextView>& inputTextView() const { return inputTextView_; }
    const std::shared_ptr<UIView>& moreView() const { return moreView_; }
    void setMoreView(std::shared_ptr<UIView> view) { moreView_ = std::move(view); }
    const std::shared_ptr<UIView>& faceView() const { return faceView_; }
    void setFaceView(std::shared_ptr<UIView> view) { faceView_ = std::move(view); }
    const std::shared_ptr<UIView>& recordView() const { return recordView_; }
    const std::shared_ptr<UIButton>& recordButton() const { return recordButton_; }
    const std::shared_ptr<UIView>& toolbarView() const { return toolbarView_; }
    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<UIImageView>& toolbarBackgroundImageView() const { return toolbarBackgroundImageView_; }
    const std::shared_ptr<UIButton>& styleChangeButton() const { return styleChangeButton_; }
    const std::shared_ptr<UIButton>& moreButton() const { return moreButton_; }
    const std::shared_ptr<UIButton>& faceButton() const { return faceButton_; }
    // The panel open under the tool row, or null.
    const std::shared_ptr<UIView>& activityButtomView() const { return activityButtomView_; }
    bool isShowButtomView() const { return isShowButtomView_; }
    double previousTextViewContentHeight() const { return previousTextViewContentHeight_; }
    double version() const { return version_; }

    // Look
    double maxTextInputViewHeight() const { return maxTextInputViewHeight_; }
    // Values above 200 are held to 200.
    void setMaxTextInputViewHeight(double height);
    const std::shared_ptr<UIImage>& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& toolbarBackgroundImage() const { return toolbarBackgroundImage_; }
    void setToolbarBackgroundImage(std::shared_ptr<UIImage> image);

    // Closing: ends editing (the keyboard leaves), deselects the panel buttons and closes any panel.
    bool endEditing(bool force);
    // Ends a recording in progress as if the finger were lifted on the button.
    void cancelTouchRecord();

    // The buttons' action, by tag: 0 record/keyboard toggle, 1 emoji, 2 more.
    void buttonAction(UIButton* button);

    // UITextViewDelegate
    bool textViewShouldBeginEditing(UITextView* textView) override;
    void textViewDidBeginEditing(UITextView* textView) override;
    void textViewDidEndEditing(UITextView* textView) override;
    bool textView(UITextView* textView, NSRange range, const std::string& replacement) override;
    void textViewDidChange(UITextView* textView) override;

    // FaceDelegate
    void selectedFacialView(const std::string& text, bool isDelete) override;
    void sendFace() override;

    // The hold-to-talk handlers (no button is wired to them).
    void recordButtonTouchDown();
    void recordButtonTouchUpOutside();
    void recordButtonTouchUpInside();
    void recordDragOutside();
    void recordDragInside();

protected:
    void willMoveToSuperview(UIView* newSuperview) override;

private:
    void setupConfigure();
    void setupSubviews();
    std::shared_ptr<UIButton> makeButton(CGRect frame, unsigned autoresizing, const std::string& normal,
                                         const std::string& highlighted, long tag);
    void keyboardWillChangeFrame(const Notification& notification);
    void willShowKeyboardFromFrame(CGRect beginFrame, CGRect toFrame);
    void standOnKeyboard();
    void willShowBottomHeight(double bottomHeight);
    void willShowBottomView(const std::shared_ptr<UIView>& bottomView);
    void willShowInputTextViewToHeight(double toHeight);
    // The tallest the text input may be: below it the keyboard or panel, above it the bar stays
    // under the screen's top and leaves the list a row, on the smallest screen too.
    double inputHeightLimit() const;
    double getTextViewContentH(UITextView* textView) const;
    // Hands the text to the delegate and empties the input; false when there is no delegate.
    bool sendInputText();
    void emojiOrMoreSelected(UIButton* other, const std::shared_ptr<UIView>& panel);

    std::weak_ptr<MessageToolBarDelegate> delegate_;
    // Keeps the keyboard observation alive exactly as long as the bar.
    std::shared_ptr<int> keyboardObservation_ = std::make_shared<int>();
    double previousTextViewContentHeight_ = 0;
    bool isShowButtomView_ = false;
    std::shared_ptr<UIButton> recordButton_;
    std::shared_ptr<UIImage> toolbarBackgroundImage_;
    std::shared_ptr<UIImage> backgroundImage_;
    std::shared_ptr<UIView> moreView_;
    std::shared_ptr<UIView> faceView_;
    std::shared_ptr<UIView> recordView_;
    std::shared_ptr<PlaceholderTextView> inputTextView_;
    double maxTextInputViewHeight_ = 200;
    double version_ = 0;
    std::shared_ptr<UIImageView> toolbarBackgroundImageView_;
    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<UIView> toolbarView_;
    std::shared_ptr<UIButton> styleChangeButton_;
    std::shared_ptr<UIButton> moreButton_;
    std::shared_ptr<UIButton> faceButton_;
    std::shared_ptr<UIView> activityButtomView_;
};
