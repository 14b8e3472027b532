#pragma once

// The edit menu (copy, delete, ...) that a screen shows over a target rectangle of a view. One shared
// object; choosing an item hides the menu and runs the item's action. As on the phone it closes by
// itself: on a touch anywhere else (SimulatedUser), when the screen it points into goes
// (UIViewController), and when it is left without items. Main thread only.

#include "platform/ui/UIGeometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIView;

struct UIMenuItem {
    std::string title;
    std::function<void()> action;
};

class UIMenuController {
public:
    static UIMenuController& sharedMenuController();

    const std::vector<UIMenuItem>& menuItems() const { return items_; }
    // No items hide the menu: there is nothing left to show.
    void setMenuItems(std::vector<UIMenuItem> items);
    // The rectangle the menu points at, in the coordinates of `view` (held weakly).
    void setTargetRect(CGRect rect, const std::shared_ptr<UIView>& view);
    CGRect targetRect() const { return targetRect_; }
    std::shared_ptr<UIView> targetView() const { return targetView_.lock(); }
    bool isMenuVisible() const { return visible_; }
    // Shows the menu when it has items; hides it.
    void setMenuVisible(bool visible, bool animated = false);
    // Hides the menu when it points into `view` (or into a view that is gone): the screen that holds
    // `view` is going.
    void hideMenuPointingInto(const UIView* view);

    // Hides the menu and runs the action of the item titled `title`; false when there is none.
    bool chooseItem(const std::string& title);
    // "menu: [复制] [删除]" while shown, else empty.
    std::string seenText() const;
    // Hidden and empty; for tests and the program.
    void reset();

    UIMenuController(const UIMenuController&) = delete;
    UIMenuController& operator=(const UIMenuController&) = delete;

private:
    UIMenuController() = default;

    std::vector<UIMenuItem> items_;
    CGRect targetRect_;
    std::weak_ptr<UIView> targetView_;
    bool visible_ = false;
};
