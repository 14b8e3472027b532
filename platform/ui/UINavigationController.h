#pragma once

// UINavigationController: a stack of screens with a navigation bar; the top screen is shown. Push,
// pop, pop to root and replacing the stack tell the leaving and the coming top screen of their
// appearance (when the navigation controller itself is shown) and tell the delegate before and
// after. The animated flag of the last change is recorded. The edge-swipe back gesture is a
// recogniser whose enabled flag screens switch off. The top screen's view fills the controller's
// view, except that it starts below the bar while the bar is shown and opaque (as on the phone,
// where screens with an opaque bar are laid out for the space under it), or while the screen leaves
// the top edge out of its extended layout.
//
// Ownership: the controller owns its stack and its bar; the delegate is held weakly. Main thread only.

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"

class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(UINavigationController*, UIViewController*, bool /*animated*/) {}
    virtual void navigationControllerDidShowViewController(UINavigationController*, UIViewController*, bool /*animated*/) {}
};

class UINavigationController : public UIViewController {
public:
    using Stack = std::vector<std::shared_ptr<UIViewController>>;

    // Creation
    UINavigationController();
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController);
    ~UINavigationController() override;

    // Stack
    const Stack& viewControllers() const { return children_; }
    void setViewControllers(Stack controllers, bool animated = false);
    std::shared_ptr<UIViewController> topViewController() const;
    // The top screen, or what it presents.
    UIViewController* visibleViewController() const;
    // Pushing a screen that is already in the stack is refused (reported on stderr).
    void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    // The popped screen, or null when only the root is left.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    Stack popToRootViewControllerAnimated(bool animated);
    Stack popToViewController(const UIViewController* controller, bool animated);
    bool lastTransitionAnimated() const { return lastAnimated_; }

    // Bar and back gesture
    UINavigationBar& navigationBar() { return *bar_; }
    bool isNavigationBarHidden() const { return bar_->isHidden(); }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    UIGestureRecognizer& interactivePopGestureRecognizer() { return *popGesture_; }

    std::weak_ptr<UINavigationControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // A tab shows the root screen's tab bar item.
    std::shared_ptr<UITabBarItem> tabBarItem() override;
    UIViewController* shownChildViewController() const override { return children_.empty() ? nullptr : children_.back().get(); }

    void loadView() override;

protected:
    std::vector<UIViewController*> appearanceChildren() const override;
    std::string descriptionLine() const override;

private:
    // Makes `stack` the stack: the old top leaves and the new top comes (when they differ).
    void changeStack(Stack stack, bool animated);
    // Puts the top screen's view under the bar.
    void installTopView();
    void updateBar();
    void layoutTopView();

    std::shared_ptr<UINavigationBar> bar_;
    std::shared_ptr<UIScreenEdgePanGestureRecognizer> popGesture_;
    std::weak_ptr<UINavigationControllerDelegate> delegate_;
    bool lastAnimated_ = false;
};
