/*
 * Handles the placeholder by hand in the base view's own text and colour: finishEditing puts it in
 * when the text is empty, and startEditing takes it out when focus arrives.
 */
#include "chat/views/ChatTextView.h"

ChatTextView::ChatTextView(CGRect frame)
    : UITextView(frame)
{
    UITextView::setTextColor(contentColor_);
}

bool ChatTextView::showsPlaceholder() const
{
    // Text and colour must both match, so typed text equal to the placeholder but in the content
    // colour still counts as typed.
    return UITextView::text() == placeholder_ && textColor() == placeholderColor_;
}

std::string ChatTextView::text() const
{
    return showsPlaceholder() ? std::string() : UITextView::text();
}

void ChatTextView::setText(const std::string& text)
{
    if (text.empty())
        return;
    UITextView::setTextColor(contentColor_);
    UITextView::setText(text);
}

void ChatTextView::setTextColor(UIColor color)
{
    UITextView::setTextColor(color);
    // Kept so that leaving the placeholder restores this colour.
    contentColor_ = color;
}

void ChatTextView::setPlaceholder(const std::string& placeholder)
{
    placeholder_ = placeholder;
    // finishEditing shows the new placeholder at once when the view is empty.
    finishEditing();
}

bool ChatTextView::becomeFirstResponder()
{
    // The swap runs only when the base view's editing state really changes across the call.
    bool wasEditing = isEditing();
    if (!UITextView::becomeFirstResponder())
        return false;
    if (!wasEditing)
        startEditing();
    return true;
}

bool ChatTextView::resignFirstResponder()
{
    bool wasEditing = isEditing();
    bool resigned = UITextView::resignFirstResponder();
    if (wasEditing && !isEditing())
        finishEditing();
    return resigned;
}

void ChatTextView::startEditing()
{
    editing_ = true;
    if (!showsPlaceholder())
        return;
    UITextView::setTextColor(contentColor_);
    UITextView::setText("");
}

void ChatTextView::finishEditing()
{
    editing_ = false;
    if (!UITextView::text().empty()) {
        UITextView::setTextColor(contentColor_);
        return;
    }
    UITextView::setTextColor(placeholderColor_);
    UITextView::setText(placeholder_);
}
