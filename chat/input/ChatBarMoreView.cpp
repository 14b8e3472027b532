/*
 * Builds the input bar's "more" panel: two image buttons laid out as if four equal slots shared
 * the width, each wired so that a tap runs its action method, which hands the tap to the weakly
 * held delegate through tellDelegate. The location, audio call and video call actions forward to
 * the delegate in the same way, but no button calls them.
 */
#include "chat/input/ChatBarMoreView.h"

#include "platform/ui/UIImage.h"

namespace {

constexpr double kButtonSide = 50;
constexpr double kButtonTop = 10;
constexpr int kSlots = 4;

} // namespace

ChatBarMoreView::ChatBarMoreView(CGRect frame, int type) : UIView(frame)
{
    setupSubviewsForType(type);
}

void ChatBarMoreView::setupSubviewsForType(int)
{
    setBackgroundColor(UIColor::clearColor());
    // Splits the width left over by four 50-point slots into five equal gaps. At a width of 320
    // the gap is (320 - 200) / 5 = 24, so the photo button sits at x 24 and the camera button at x
    // 98.
    double gap = (frame().width() - kSlots * kButtonSide) / (kSlots + 1);
    photoButton_ = makeButton(CGRectMake(gap, kButtonTop, kButtonSide, kButtonSide), "chatBar_colorMore_photo",
                              "chatBar_colorMore_photoSelected", &ChatBarMoreView::photoAction);
    takePicButton_ = makeButton(CGRectMake(2 * gap + kButtonSide, kButtonTop, kButtonSide, kButtonSide),
                                "chatBar_colorMore_camera", "chatBar_colorMore_cameraSelected",
                                &ChatBarMoreView::takePicAction);
}

std::shared_ptr<UIButton> ChatBarMoreView::makeButton(CGRect frame, const std::string& image,
                                                      const std::string& selectedImage, void (ChatBarMoreView::*action)())
{
    // The normal image shows at rest and the selected image shows while the button is held down.
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(selectedImage), UIControlStateHighlighted);
    // The panel owns the button, so the button never outlives the panel it calls.
    button->addTarget(this, [this, action](UIControl*) { (this->*action)(); }, UIControlEventTouchUpInside);
    // The button is added as a subview before it is returned, so the caller only keeps a handle to
    // it.
    addSubview(button);
    return button;
}

void ChatBarMoreView::tellDelegate(void (ChatBarMoreViewDelegate::*callback)(ChatBarMoreView*))
{
    // A delegate that was never set or has already gone fails the lock, and the tap is dropped
    // without error.
    if (auto delegate = delegate_.lock())
        (delegate.get()->*callback)(this);
}

void ChatBarMoreView::photoAction()
{
    tellDelegate(&ChatBarMoreViewDelegate::moreViewPhotoAction);
}

void ChatBarMoreView::takePicAction()
{
    tellDelegate(&ChatBarMoreViewDelegate::moreViewTakePicAction);
}

void ChatBarMoreView::locationAction()
{
    tellDelegate(&ChatBarMoreViewDelegate::moreViewLocationAction);
}

void ChatBarMoreView::takeAudioCallAction()
{
    tellDelegate(&ChatBarMoreViewDelegate::moreViewAudioCallAction);
}

void ChatBarMoreView::takeVideoCallAction()
{
    tellDelegate(&ChatBarMoreViewDelegate::moreViewVideoCallAction);
}
