#pragma once

// UITabBarController: tabs of screens with a tab bar; the selected tab's screen is shown. Selecting
// a tab by code changes the tab silently (only the appearance calls follow). A selection by the user
// (a touch on the tab bar, or the simulated user) first asks the delegate whether to select and then
// tells it, also when the tab was already selected (a navigation stack in it then goes back to its
// root). The tab bar hides while the selected tab's
// navigation stack holds a pushed screen that hides the bottom bar.
//
// Ownership: the controller owns its tabs and its bar; the delegate is held weakly. Main thread only.

#include "platform/ui/UITabBar.h"
#include "platform/ui/UIViewController.h"

class UITabBarController;

class UITabBarControllerDelegate {
public:
    virtual ~UITabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController*, UIViewController*) { return true; }
    virtual void tabBarControllerDidSelectViewController(UITabBarController*, UIViewController*) {}
};

class UITabBarController : public UIViewController {
public:
    UITabBarController();
    ~UITabBarController() override;

    // Tabs
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return children_; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated = false);
    // Adds a tab.
    void addChildViewController(std::shared_ptr<UIViewController> child) override;
    long selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(long index);
    UIViewController* selectedViewController() const;
    void setSelectedViewController(const UIViewController* controller);

    // The user's selection of a tab; returns whether the tab was selected.
    bool selectTabByUser(long index);

    UITabBar& tabBar() { return *tabBar_; }
    void updateTabBarHidden();

    std::weak_ptr<UITabBarControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UITabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    UIViewController* shownChildViewController() const override { return selectedViewController(); }
    void loadView() override;

protected:
    std::vector<UIViewController*> appearanceChildren() const override;
    std::string descriptionLine() const override;
    void appendChildrenTree(std::string& out, int depth) const override;

private:
    void select(long index);
    void updateItems();

    std::shared_ptr<UITabBar> tabBar_;
    std::weak_ptr<UITabBarControllerDelegate> delegate_;
    long selectedIndex_ = 0;
};
