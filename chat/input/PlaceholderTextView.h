#pragma once

// PlaceholderTextView: the chat's text input: a text view that shows a grey hint while it holds no
// text. Its font (16 points) and insets make one line of text measure 36 points, the input bar's
// resting height for it.
//
// Ownership and thread as for every view.

#include "platform/ui/UITextView.h"

class PlaceholderTextView : public UITextView {
public:
    explicit PlaceholderTextView(CGRect frame = {});

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    UIColor placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(UIColor color) { placeholderColor_ = color; }
    // The hint shows only while there is no text.
    bool isShowingPlaceholder() const { return text().empty() && !placeholder_.empty(); }

    std::string seenText() const override;

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    std::string placeholder_;
    UIColor placeholderColor_ = UIColor::lightGrayColor();
};
