/*
 * Builds an untitled alert with the page's message, whose actions call answer with true for the
 * default action.
 */
#include "platform/web/ScriptDialogAlert.h"

std::shared_ptr<UIAlertController> ScriptDialogAlert::make(const std::string& kind, const std::string& message,
                                                           std::function<void(bool)> answer)
{
    auto alert = UIAlertController::alertControllerWithTitle("", message, UIAlertControllerStyle::Alert);
    // Only "confirm" gets a cancel action, which answers false; every other kind gets the default
    // action alone.
    if (kind == "confirm") {
        alert->addAction(UIAlertAction::actionWithTitle("取消", UIAlertActionStyle::Cancel,
                                                        [answer](UIAlertAction*) { answer(false); }));
    }
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default,
                                                    [answer](UIAlertAction*) { answer(true); }));
    return alert;
}
