/*
 * Keeps the shared keyboard's visibility and height, derives its frame from the main screen, and
 * posts the keyboard notifications whenever show or hide actually changes it.
 */
#include "platform/ui/UIKeyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIScreen.h"

UIKeyboard& UIKeyboard::shared()
{
    static UIKeyboard keyboard;
    return keyboard;
}

CGRect UIKeyboard::frame() const
{
    CGRect screen = UIScreen::mainScreen().bounds();
    // On a 568-point-high screen at height 216, the keyboard's top is 568 while hidden and 352
    // while shown.
    double top = visible_ ? screen.height() - height_ : screen.height();
    return CGRectMake(0, top, screen.width(), height_);
}

void UIKeyboard::show(double height)
{
    double wanted = height > 0 ? height : defaultHeight_;
    // Showing again at the same height while visible posts nothing; the begin frame is taken
    // before the state changes.
    if (visible_ && wanted == height_)
        return;
    CGRect begin = frame();
    height_ = wanted;
    visible_ = true;
    postChange(begin, frame(), true);
}

void UIKeyboard::hide()
{
    if (!visible_)
        return;
    CGRect begin = frame();
    visible_ = false;
    postChange(begin, frame(), false);
}

void UIKeyboard::reset()
{
    visible_ = false;
    defaultHeight_ = 216;
    height_ = 216;
}

void UIKeyboard::postChange(const CGRect& begin, const CGRect& end, bool showing)
{
    Value info = Value::dictionary({
        {UIKeyboardFrameBeginUserInfoKey, NSStringFromCGRect(begin)},
        {UIKeyboardFrameEndUserInfoKey, NSStringFromCGRect(end)},
        {UIKeyboardAnimationDurationUserInfoKey, 0.25},
        {UIKeyboardAnimationCurveUserInfoKey, 7},
    });
    auto& center = NotificationCenter::defaultCenter();
    center.post(UIKeyboardWillChangeFrameNotification, nullptr, info);
    // All four posts go out in a row with the same info, so will and did observers see identical
    // frames.
    center.post(showing ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, nullptr, info);
    center.post(showing ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, nullptr, info);
    center.post(UIKeyboardDidChangeFrameNotification, nullptr, info);
}
