#pragma once

// UIAlertController: an alert or an action sheet with a title, a message and actions. It is presented
// over the screen (the screen below stays shown); its view holds the title and message labels and a
// button per action, so a person can read and touch them. Choosing an action dismisses the alert and
// then runs the action's handler. Ownership: the presenting controller owns it while it is shown;
// it owns its actions. Main thread only.

#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIViewController.h"

enum class UIAlertControllerStyle { ActionSheet = 0, Alert = 1 };

class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(std::string title, std::string message,
                                                                       UIAlertControllerStyle preferredStyle);
    UIAlertController(std::string title, std::string message, UIAlertControllerStyle preferredStyle);

    const std::string& message() const { return message_; }
    void setMessage(std::string message);
    UIAlertControllerStyle preferredStyle() const { return style_; }
    void addAction(std::shared_ptr<UIAlertAction> action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    // The label that shows the message (its alignment is the screen's to set).
    UILabel& messageLabel() { return *messageLabel_; }

    // Dismisses the alert and runs the handler of the enabled action titled `title`; false when
    // there is none.
    bool chooseAction(const std::string& title);

    void loadView() override;

protected:
    std::string descriptionLine() const override;

private:
    void layoutPanel();

    std::string message_;
    UIAlertControllerStyle style_;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::shared_ptr<UIView> panel_;
};
