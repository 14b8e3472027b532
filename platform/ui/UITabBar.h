#pragma once

// UITabBar: the bar of a tab bar controller, 49 points high at the bottom of the screen. It shows one
// item per tab (title, image or selected image, badge) and passes a touch on an item to its
// controller as the user's selection. Screens may add subviews of their own (red points).
// Ownership: owned by its tab bar controller; it shares the items. Main thread only.

#include "platform/ui/UIImage.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <vector>

class UITabBar : public UIView {
public:
    explicit UITabBar(CGRect frame = {});

    const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<UITabBarItem>> items) { items_ = std::move(items); }
    std::shared_ptr<UITabBarItem> selectedItem() const { return selectedItem_; }
    void setSelectedItem(std::shared_ptr<UITabBarItem> item) { selectedItem_ = std::move(item); }

    UIColor barTintColor() const { return barTintColor_; }
    void setBarTintColor(UIColor color) { barTintColor_ = color; }
    std::shared_ptr<UIImage> backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image) { backgroundImage_ = std::move(image); }
    std::shared_ptr<UIImage> shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<UIImage> image) { shadowImage_ = std::move(image); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    // The item under an x position in the bar, or -1.
    long itemIndexAt(double x) const;
    // What a touch on an item does (the controller's user selection).
    void setSelectionAction(std::function<void(long index)> action) { selectionAction_ = std::move(action); }
    void touchesEnded(const UITouch& touch) override;

    std::string displayText() const override;
    std::string seenText() const override;
    bool seenIncludesSubviews() const override { return false; }

private:
    std::vector<std::shared_ptr<UITabBarItem>> items_;
    std::shared_ptr<UITabBarItem> selectedItem_;
    std::function<void(long)> selectionAction_;
    UIColor barTintColor_ = UIColor::whiteColor();
    std::shared_ptr<UIImage> backgroundImage_;
    std::shared_ptr<UIImage> shadowImage_;
    bool translucent_ = true;
};
