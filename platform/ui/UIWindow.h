#pragma once

// UIWindow: the top of a view tree. It shows its root view controller's view over its whole bounds
// and, above it, the views of controllers presented from that root. A window starts hidden; made key
// and visible, its root controller appears.
//
// Ownership: whoever creates the window owns it (the application's delegate keeps its window); the
// window owns its root view controller. Every live window is listed in allWindows(). Main thread only.

#include "platform/ui/UIView.h"

#include <memory>
#include <vector>

class UIViewController;

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = {});
    ~UIWindow() override;

    // Root view controller: set while the window is visible, the old root disappears and the new
    // one appears.
    std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    // Key and visible
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static UIWindow* keyWindow();
    static const std::vector<UIWindow*>& allWindows();

    // The controller a person looks at: the root, down through the selected tab and the top of
    // navigation stacks, and then through presented controllers.
    UIViewController* visibleViewController() const;

    UIResponder* nextResponder() const override;

private:
    void installRootView();

    std::shared_ptr<UIViewController> rootViewController_;
};
