#pragma once

// A text view that shows a placeholder as its own text, in the placeholder colour, while it is empty
// and not being edited. text() never reports the placeholder as typed text.
//
// Ownership and thread as for every view: created with std::make_shared, main thread only.

#include "platform/ui/UITextView.h"

#include <string>

class ChatTextView : public UITextView {
public:
    explicit ChatTextView(CGRect frame = {});

    // What the user wrote: "" while the placeholder shows.
    std::string text() const;
    // Only a non-empty text is taken, shown in the content colour.
    void setText(const std::string& text);
    // The colour of real text.
    void setTextColor(UIColor color);
    UIColor contentColor() const { return contentColor_; }

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    UIColor placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(UIColor color) { placeholderColor_ = color; }
    bool editing() const { return editing_; }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

private:
    bool showsPlaceholder() const;
    void startEditing();
    void finishEditing();

    UIColor contentColor_ = UIColor::blackColor();
    UIColor placeholderColor_ = UIColor::lightGrayColor();
    std::string placeholder_;
    bool editing_ = false;
};
