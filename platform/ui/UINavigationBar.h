#pragma once

// UINavigationBar: the bar at the top of a navigation controller (y 20, 44 points high). It shows the
// top screen's navigation item: the back button (unless hidden or replaced by left items), the left
// items, the title (or title view) and the right items. Text and image items become buttons of the
// bar; custom views are placed in it as they are, so that their own taps work.
//
// Ownership: owned by its navigation controller (or whoever made it); it refers to the items it
// shows without owning them. Main thread only.

#include "platform/ui/UIImage.h"
#include "platform/ui/UITextAttributes.h"
#include "platform/ui/UIView.h"

#include <functional>

class UIBarButtonItem;
class UIButton;
class UILabel;
class UINavigationItem;

class UINavigationBar : public UIView {
public:
    explicit UINavigationBar(CGRect frame = {});
    ~UINavigationBar() override;

    // Look
    UITextAttributes titleTextAttributes() const { return titleAttributes_; }
    void setTitleTextAttributes(UITextAttributes attributes) { titleAttributes_ = std::move(attributes); }
    // One background for every bar position with the default metrics. As on the phone, the bar's
    // translucency follows the image: an opaque picture makes the bar opaque (screens then start below
    // it); no image, an empty one or a see-through picture leaves it translucent.
    std::shared_ptr<UIImage> backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(std::shared_ptr<UIImage> image);
    std::shared_ptr<UIImage> shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<UIImage> image) { shadowImage_ = std::move(image); }
    UIColor barTintColor() const { return barTintColor_; }
    void setBarTintColor(UIColor color) { barTintColor_ = color; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    // Told when the translucency changes, so that the owner can lay its content out again.
    void setTranslucencyAction(std::function<void()> action) { translucencyAction_ = std::move(action); }

    // Items: the top item and the one below it (whose title names the back button).
    void setItems(UINavigationItem* top, UINavigationItem* back);
    UINavigationItem* topItem() const { return top_; }
    UINavigationItem* backItem() const { return back_; }
    // What the system back button does (the navigation controller pops).
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // The system back button when shown, else null.
    UIButton* backButton() const;
    bool showsBackButton() const;
    // The views that show the left and right items, in item order (spaces have none).
    std::vector<UIView*> leftItemViews() const;
    std::vector<UIView*> rightItemViews() const;

    void layoutSubviews() override;
    // What the middle of the bar shows: the texts of the item's title view when it has one, else the
    // item's title.
    std::string displayText() const override;
    std::string seenText() const override;
    bool seenIncludesSubviews() const override { return false; }

private:
    friend class UINavigationItem;
    void forgetItem(UINavigationItem* item);
    void place(const std::shared_ptr<UIView>& view);
    std::shared_ptr<UIView> viewForItem(const std::shared_ptr<UIBarButtonItem>& item);

    UITextAttributes titleAttributes_;
    std::shared_ptr<UIImage> backgroundImage_;
    std::shared_ptr<UIImage> shadowImage_;
    UIColor barTintColor_ = UIColor::whiteColor();
    UINavigationItem* top_ = nullptr;
    UINavigationItem* back_ = nullptr;
    std::function<void()> backAction_;
    std::function<void()> translucencyAction_;
    std::shared_ptr<UIButton> backButton_;
    std::shared_ptr<UILabel> titleLabel_;
    std::vector<std::pair<const UIBarButtonItem*, std::shared_ptr<UIView>>> itemViews_;
    std::vector<std::shared_ptr<UIView>> placed_;
    std::vector<UIView*> left_;
    std::vector<UIView*> right_;
    bool translucent_ = true;
};
