#pragma once

// UIAlertView: the older alert: a title, a message, a cancel button and other buttons. show() puts it
// over the key window, which keeps it until a button is chosen; the delegate is then told the
// button's index (the cancel button is 0 when there is one, the others follow in order).
// Ownership: the window owns it while shown; the delegate is held weakly. Main thread only.

#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

class UIAlertView;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(UIAlertView*, long /*buttonIndex*/) {}
};

class UIAlertView : public UIView {
public:
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    std::weak_ptr<UIAlertViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return long(buttonTitles_.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancelButtonIndex_; }
    bool isVisible() const { return superview() != nullptr; }

    void show();
    // Takes the alert away and tells the delegate which button was chosen.
    void dismissWithClickedButtonIndex(long index, bool animated);

    std::string seenText() const override { return "alert:"; }

protected:
    void descriptionExtras(std::vector<std::string>& extras) const override;

private:
    void layoutPanel();

    std::string title_;
    std::string message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    long cancelButtonIndex_ = -1;
};
