/*
 * Holds the one edit menu's items, target view and shown flag. The menu can only be shown while it
 * has items, and it is hidden when an item is chosen, when its items are cleared, or when the
 * screen it points into goes.
 */
#include "platform/ui/UIMenuController.h"

#include "platform/ui/UIView.h"

UIMenuController& UIMenuController::sharedMenuController()
{
    static UIMenuController menu;
    return menu;
}

void UIMenuController::setTargetRect(CGRect rect, const std::shared_ptr<UIView>& view)
{
    targetRect_ = rect;
    targetView_ = view;
}

void UIMenuController::setMenuItems(std::vector<UIMenuItem> items)
{
    items_ = std::move(items);
    if (items_.empty())
        visible_ = false;
}

void UIMenuController::setMenuVisible(bool visible, bool)
{
    // Asking to show a menu that has no items leaves it hidden; the animated flag is ignored.
    visible_ = visible && !items_.empty();
}

void UIMenuController::hideMenuPointingInto(const UIView* view)
{
    if (!visible_ || !view)
        return;
    std::shared_ptr<UIView> target = targetView_.lock();
    // A target view that no longer exists counts as pointing into the going screen, so the menu is
    // hidden in that case too.
    if (!target || target->isDescendantOfView(view))
        visible_ = false;
}

bool UIMenuController::chooseItem(const std::string& title)
{
    if (!visible_)
        return false;
    for (const auto& item : items_) {
        if (item.title != title)
            continue;
        auto action = item.action;  // the action may change the items
        // The menu is hidden before the action runs, so an action that shows the menu again leaves
        // it shown.
        visible_ = false;
        if (action)
            action();
        return true;
    }
    return false;
}

std::string UIMenuController::seenText() const
{
    if (!visible_)
        return {};
    std::string line = "menu:";
    for (const auto& item : items_)
        line += " [" + item.title + "]";
    return line;
}

void UIMenuController::reset()
{
    items_.clear();
    targetRect_ = {};
    targetView_.reset();
    visible_ = false;
}
