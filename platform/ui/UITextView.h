#pragma once

// UITextView: a multi-line text input that scrolls its text. Touching it (when editable) makes it the
// first responder and brings up the keyboard; typed text, the return key's line feed included,
// passes the delegate's change check ("textView"), so a screen that sends on the Send key looks for
// the "\n" there. Its content height follows the text. Ownership and thread as for every view; the
// delegate is held weakly.

#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"

class UITextView;

inline const std::string UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView*) { return true; }
    virtual void textViewDidBeginEditing(UITextView*) {}
    virtual bool textViewShouldEndEditing(UITextView*) { return true; }
    virtual void textViewDidEndEditing(UITextView*) {}
    // textView:shouldChangeTextInRange:replacementText:
    virtual bool textView(UITextView*, NSRange /*range*/, const std::string& /*replacement*/) { return true; }
    virtual void textViewDidChange(UITextView*) {}
};

class UITextView : public UIScrollView {
public:
    explicit UITextView(CGRect frame = {});
    ~UITextView() override;

    // Content and look
    const std::string& text() const { return text_; }
    void setText(std::string text);
    UIFont font() const { return font_; }
    void setFont(UIFont font);
    UIColor textColor() const { return textColor_; }
    void setTextColor(UIColor color) { textColor_ = color; }
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
    UIEdgeInsets textContainerInset() const { return textInset_; }
    void setTextContainerInset(UIEdgeInsets insets);
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    bool enablesReturnKeyAutomatically() const { return enablesReturnKey_; }
    void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKey_ = enables; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    // The cursor: always at the end after typing.
    NSRange selectedRange() const { return {utf16Length(text_), 0}; }
    std::weak_ptr<UITextViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate);

    // Editing
    bool isEditing() const { return editing_; }
    bool canBecomeFirstResponder() const override { return editable_; }
    bool takesKeyboardInput() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Typing at the end of the text; false when the delegate refuses the change.
    bool insertText(const std::string& text);
    bool deleteBackward();

    void setFrame(CGRect frame) override;
    // The given width and the height the whole text needs at that width.
    CGSize sizeThatFits(CGSize size) const override;
    void touchesEnded(const UITouch& touch) override;
    std::string displayText() const override { return text_; }

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    bool applyEdit(const std::optional<std::string>& result);
    TextEditCheck editCheck();
    double fittingHeight(double width) const;
    void updateContentSize();

    std::string text_;
    UIFont font_ = UIFont::systemFontOfSize(12);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignment::Natural;
    UIEdgeInsets textInset_{8, 0, 8, 0};
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    std::weak_ptr<UITextViewDelegate> delegate_;
    bool enablesReturnKey_ = false;
    bool editable_ = true;
    bool editing_ = false;
};
