/*
 * Makes shared actions and runs an action's handler with the action itself.
 */
#include "platform/ui/UIAlertAction.h"

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(std::string title, UIAlertActionStyle style, Handler handler)
{
    return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
}

void UIAlertAction::perform()
{
    // Choosing an action without a handler does nothing.
    if (handler_)
        handler_(this);
}
