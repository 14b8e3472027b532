/*
 * Implements a multi-line text view on top of UIScrollView. Every change to the text, font, inset
 * or frame recomputes the content size from fittingHeight, so scrolling covers the whole text.
 * Editing follows the text field's pattern: becomeFirstResponder and resignFirstResponder consult
 * the delegate and show or hide the shared keyboard. insertText and deleteBackward run the text
 * helpers through a delegate check, and applyEdit stores the result, resizes the content and then
 * informs the delegate and notification observers.
 */
#include "platform/ui/UITextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIKeyboard.h"

#include <algorithm>
#include <cmath>

UITextView::UITextView(CGRect frame) : UIScrollView(frame)
{
    setBackgroundColor(UIColor::whiteColor());
    // An empty view gets its one-line content height from the start.
    updateContentSize();
}

void UITextView::setText(std::string text)
{
    text_ = std::move(text);
    updateContentSize();
}

void UITextView::setFont(UIFont font)
{
    font_ = std::move(font);
    updateContentSize();
}

void UITextView::setTextContainerInset(UIEdgeInsets insets)
{
    textInset_ = insets;
    updateContentSize();
}

void UITextView::setDelegate(std::weak_ptr<UITextViewDelegate> delegate)
{
    // The same delegate is stored twice: here for the editing callbacks and in the scroll view for
    // the scrolling callbacks.
    delegate_ = delegate;
    UIScrollView::setDelegate(std::move(delegate));
}

void UITextView::setFrame(CGRect frame)
{
    UIScrollView::setFrame(frame);
    updateContentSize();
}

double UITextView::fittingHeight(double width) const
{
    // Text lays out within the width less the line fragment padding of 5 points on each side; an
    // empty text still takes one line.
    double textWidth = std::max(1.0, width - 10 - textInset_.left - textInset_.right);
    // Example: width 320 with the default side insets of 0 gives textWidth 310; the floor of 1
    // keeps the width positive when the view is narrower than its padding.
    double textHeight = text_.empty() ? font_.lineHeight() : font_.sizeOfText(text_, textWidth).height;
    // A trailing line feed adds one more line height, so the empty line after it is counted.
    if (!text_.empty() && text_.back() == '\n')
        textHeight += font_.lineHeight();
    // With the default top and bottom insets of 8, a text height of 29.3 gives ceil(45.3) = 46.
    return std::ceil(textHeight + textInset_.top + textInset_.bottom);
}

void UITextView::updateContentSize()
{
    // The content width matches the view, so a change of width changes the wrapping and therefore
    // the height.
    setContentSize({bounds().width(), fittingHeight(bounds().width())});
}

CGSize UITextView::sizeThatFits(CGSize size) const
{
    return {size.width, fittingHeight(size.width)};
}

UITextView::~UITextView()
{
    // Gone while typing: nothing types into the keyboard any more.
    if (isFirstResponder())
        UIKeyboard::shared().hide();
}

bool UITextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    auto delegate = delegate_.lock();
    if (!canBecomeFirstResponder() || (delegate && !delegate->textViewShouldBeginEditing(this)))
        return false;
    // The delegate has agreed at this point, but the scroll view's responder change can still
    // fail; in that case no state changes.
    if (!UIScrollView::becomeFirstResponder())
        return false;
    editing_ = true;
    UIKeyboard::shared().show();
    if (delegate)
        delegate->textViewDidBeginEditing(this);
    return true;
}

bool UITextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textViewShouldEndEditing(this))
        return false;
    UIScrollView::resignFirstResponder();
    editing_ = false;
    if (!UIResponder::isFirstResponderChanging())
        UIKeyboard::shared().hide();
    if (delegate)
        delegate->textViewDidEndEditing(this);
    return true;
}

bool UITextView::applyEdit(const std::optional<std::string>& result)
{
    if (!result)
        return false;
    text_ = *result;
    // The content is resized before the delegate and observers hear of the change, so they read
    // the new size.
    updateContentSize();
    if (auto delegate = delegate_.lock())
        delegate->textViewDidChange(this);
    NotificationCenter::defaultCenter().post(UITextViewTextDidChangeNotification, this);
    return true;
}

TextEditCheck UITextView::editCheck()
{
    return [this](NSRange range, const std::string& replacement) {
        auto delegate = delegate_.lock();
        return !delegate || delegate->textView(this, range, replacement);
    };
}

bool UITextView::insertText(const std::string& text)
{
    // A strong reference keeps the view alive while delegate callbacks and notifications run, even
    // if they remove it.
    auto keep = sharedAs<UITextView>();
    return applyEdit(textAfterTyping(text_, text, editCheck()));
}

bool UITextView::deleteBackward()
{
    auto keep = sharedAs<UITextView>();
    return applyEdit(textAfterDeleteKey(text_, editCheck()));
}

// Unlike the text field, no superclass touch handling runs; a touch only starts editing, and
// canBecomeFirstResponder refuses this when the view is not editable.
void UITextView::touchesEnded(const UITouch&)
{
    becomeFirstResponder();
}

void UITextView::descriptionExtras(std::vector<std::string>& extras) const
{
    UIScrollView::descriptionExtras(extras);
    if (editing_)
        extras.push_back("editing");
}
