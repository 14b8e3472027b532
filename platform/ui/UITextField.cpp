/*
 * Implements the one-line text field's editing cycle. becomeFirstResponder asks the delegate,
 * takes first-responder status through UIControl, shows the shared keyboard and reports the start;
 * resignFirstResponder mirrors these steps in reverse. Typing and deleting run the text helpers
 * with a check that asks the delegate, and applyEdit stores an accepted result and tells targets
 * and notification observers. displayText masks secure text, and seenText and descriptionExtras
 * feed the text tree.
 */
#include "platform/ui/UITextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIKeyboard.h"

UITextField::UITextField(CGRect frame) : UIControl(frame) {}

UITextField::~UITextField()
{
    // Gone while typing: nothing types into the keyboard any more.
    if (isFirstResponder())
        UIKeyboard::shared().hide();
}

bool UITextField::becomeFirstResponder()
{
    // Already editing: succeed without asking the delegate again or sending the begin events a
    // second time.
    if (isFirstResponder())
        return true;
    auto delegate = delegate_.lock();
    // Either refusal, a disabled field or a delegate returning false, leaves all state untouched;
    // with no delegate, or one that has gone, only canBecomeFirstResponder decides.
    if (!canBecomeFirstResponder() || (delegate && !delegate->textFieldShouldBeginEditing(this)))
        return false;
    if (!UIControl::becomeFirstResponder())
        return false;
    // Set only after the responder change succeeded, so editing_ follows first-responder status.
    editing_ = true;
    UIKeyboard::shared().show();
    if (delegate)
        delegate->textFieldDidBeginEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto delegate = delegate_.lock();
    if (delegate && !delegate->textFieldShouldEndEditing(this))
        return false;
    UIControl::resignFirstResponder();
    editing_ = false;
    // While a first-responder change is in progress, the keyboard is not hidden here.
    if (!UIResponder::isFirstResponderChanging())
        UIKeyboard::shared().hide();
    if (delegate)
        delegate->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

bool UITextField::applyEdit(const std::optional<std::string>& result)
{
    // The helper produced no text, for example because the check refused it; text_ and observers
    // are left alone and the caller gets false.
    if (!result)
        return false;
    text_ = *result;
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, this);
    return true;
}

TextEditCheck UITextField::editCheck()
{
    // Each proposed change goes to the delegate; a missing or expired delegate accepts every
    // change.
    return [this](NSRange range, const std::string& replacement) {
        auto delegate = delegate_.lock();
        return !delegate || delegate->textField(this, range, replacement);
    };
}

bool UITextField::insertText(const std::string& text)
{
    return applyEdit(textAfterTyping(text_, text, editCheck()));
}

bool UITextField::deleteBackward()
{
    return applyEdit(textAfterDeleteKey(text_, editCheck()));
}

void UITextField::pressReturnKey()
{
    // A strong reference keeps the field alive while delegate and target callbacks run, even if
    // they remove it from its superview.
    auto keep = sharedAs<UITextField>();
    if (auto delegate = delegate_.lock())
        delegate->textFieldShouldReturn(this);
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
}

void UITextField::touchesEnded(const UITouch& touch)
{
    UIControl::touchesEnded(touch);
    becomeFirstResponder();
}

std::string UITextField::displayText() const
{
    // One asterisk per byte of text_, so "abc" shows "***" and a multi-byte character shows as
    // several asterisks.
    return secure_ ? std::string(text_.size(), '*') : text_;
}

std::string UITextField::seenText() const
{
    std::string shown = displayText();
    // An empty field shows its placeholder, e.g. "[Email]"; a secure field holding "pw" shows
    // "[**]".
    return "[" + (shown.empty() ? placeholder_ : shown) + "]";
}

void UITextField::descriptionExtras(std::vector<std::string>& extras) const
{
    UIControl::descriptionExtras(extras);
    if (!placeholder_.empty())
        extras.push_back("placeholder=\"" + placeholder_ + "\"");
    if (editing_)
        extras.push_back("editing");
}
