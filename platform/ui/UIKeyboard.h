#pragma once

// The on-screen keyboard: shown with a height at the bottom of the screen while a text input is the
// first responder, or by the simulated user. Showing, changing height and hiding post the system's
// keyboard notifications on the default centre (will change frame, will show / will hide, did show /
// did hide, did change frame) with the begin and end frames as "{{x, y}, {w, h}}" texts, the
// animation duration and the curve. One shared object; main thread only.

#include "platform/ui/UIGeometry.h"

#include <string>

inline const std::string UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const std::string UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const std::string UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const std::string UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline const std::string UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline const std::string UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const std::string UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const std::string UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline const std::string UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class UIKeyboard {
public:
    static UIKeyboard& shared();

    bool isVisible() const { return visible_; }
    double height() const { return height_; }
    // In screen coordinates; below the screen while hidden.
    CGRect frame() const;
    double defaultHeight() const { return defaultHeight_; }
    void setDefaultHeight(double height) { defaultHeight_ = height; }

    // Shows the keyboard, or changes its height while shown (a height of 0 or less: the default).
    void show(double height = 0);
    void hide();
    // Hidden, without notifications, at the default height of 216; for tests and the program.
    void reset();

    UIKeyboard(const UIKeyboard&) = delete;
    UIKeyboard& operator=(const UIKeyboard&) = delete;

private:
    UIKeyboard() = default;
    void postChange(const CGRect& begin, const CGRect& end, bool showing);

    double defaultHeight_ = 216;
    double height_ = 216;
    bool visible_ = false;
};
