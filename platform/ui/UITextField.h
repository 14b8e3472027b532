#pragma once

// UITextField: a one-line text input. Touching it makes it the first responder (its delegate may
// refuse) and brings up the keyboard; typed text passes the delegate's change check; the keyboard's
// return key (Send, Done, ...) asks the delegate's textFieldShouldReturn. Ownership and thread as
// for every view; the delegate is held weakly.

#include "platform/ui/TextEditing.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

class UITextField;

enum class UIReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
enum class UIKeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress, DecimalPad };

inline const std::string UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField*) { return true; }
    virtual void textFieldDidBeginEditing(UITextField*) {}
    virtual bool textFieldShouldEndEditing(UITextField*) { return true; }
    virtual void textFieldDidEndEditing(UITextField*) {}
    // textField:shouldChangeCharactersInRange:replacementString:
    virtual bool textField(UITextField*, NSRange /*range*/, const std::string& /*replacement*/) { return true; }
    virtual bool textFieldShouldReturn(UITextField*) { return true; }
};

class UITextField : public UIControl {
public:
    explicit UITextField(CGRect frame = {});
    ~UITextField() override;

    // Content and look
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    UIFont font() const { return font_; }
    void setFont(UIFont font) { font_ = std::move(font); }
    UIColor textColor() const { return textColor_; }
    void setTextColor(UIColor color) { textColor_ = color; }
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    std::weak_ptr<UITextFieldDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // Editing
    bool isEditing() const { return editing_; }
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool takesKeyboardInput() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Typing at the end of the text; false when the delegate refuses the change.
    bool insertText(const std::string& text);
    bool deleteBackward();
    // The keyboard's return key.
    void pressReturnKey();

    void touchesEnded(const UITouch& touch) override;
    std::string displayText() const override;
    std::string seenText() const override;

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    bool applyEdit(const std::optional<std::string>& result);
    TextEditCheck editCheck();

    std::string text_;
    std::string placeholder_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignment::Natural;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    std::weak_ptr<UITextFieldDelegate> delegate_;
    bool secure_ = false;
    bool editing_ = false;
};
