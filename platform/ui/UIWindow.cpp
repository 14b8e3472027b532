/*
 * Keeps a process-wide list of live windows and one key-window pointer, and the destructor clears
 * a dying window from both. A window starts hidden. makeKeyAndVisible makes it key, shows it, and
 * wraps installing the root controller's view in that controller's appearance calls. Replacing the
 * root while visible brackets the swap with paired begin and end appearance calls; while hidden,
 * the old view is only removed, and the new one waits for makeKeyAndVisible.
 */
#include "platform/ui/UIWindow.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIViewController.h"

#include <algorithm>

namespace {

std::vector<UIWindow*>& windows()
{
    // A function-local static is built on first call, so the list exists before any window
    // registers.
    static std::vector<UIWindow*> list;
    return list;
}

UIWindow* keyWindowPointer = nullptr;

} // namespace

UIWindow::UIWindow(CGRect frame) : UIView(frame)
{
    setHidden(true);
    windows().push_back(this);
}

UIWindow::~UIWindow()
{
    auto& list = windows();
    // Erase-remove drops this window's entry; left in place, allWindows would hand out a dangling
    // pointer.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (keyWindowPointer == this)
        keyWindowPointer = nullptr;
}

const std::vector<UIWindow*>& UIWindow::allWindows()
{
    return windows();
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    // Setting the same controller again, or null over null, does nothing and makes no appearance
    // calls.
    if (controller == rootViewController_)
        return;
    auto old = rootViewController_;
    rootViewController_ = controller;
    // Both begin calls come before the view swap and both end calls after it; a hidden window
    // makes none of these calls.
    bool visible = !isHidden();
    if (visible && old)
        old->beginAppearanceTransition(false, false);
    if (visible && controller)
        controller->beginAppearanceTransition(true, false);
    if (old && old->isViewLoaded())
        old->view()->removeFromSuperview();
    if (visible)
        installRootView();
    if (visible && old)
        old->endAppearanceTransition();
    if (visible && controller)
        controller->endAppearanceTransition();
}

void UIWindow::installRootView()
{
    if (!rootViewController_)
        return;
    auto view = rootViewController_->view();
    // Sized to the bounds and flexible in both directions, the root view follows later resizes;
    // index 0 keeps it beneath views added above it.
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    insertSubviewAtIndex(view, 0);
}

void UIWindow::makeKeyAndVisible()
{
    makeKeyWindow();
    // An already visible window only becomes key and does not appear a second time.
    if (!isHidden())
        return;
    setHidden(false);
    // Held here: the root's first appearance may replace the window's root, and the old one must
    // live until its own appearance calls have returned.
    auto root = rootViewController_;
    if (!root)
        return;
    root->beginAppearanceTransition(true, false);
    installRootView();
    root->endAppearanceTransition();
}

void UIWindow::makeKeyWindow()
{
    // There is one key window: making another key makes isKeyWindow false for the previous one.
    keyWindowPointer = this;
}

bool UIWindow::isKeyWindow() const
{
    return keyWindowPointer == this;
}

UIWindow* UIWindow::keyWindow()
{
    return keyWindowPointer;
}

UIViewController* UIWindow::visibleViewController() const
{
    UIViewController* controller = rootViewController_.get();
    // Each level follows a presented controller before a shown child and stops at one with
    // neither; null only without a root.
    while (controller) {
        if (auto presented = controller->presentedViewController()) {
            controller = presented.get();
            continue;
        }
        UIViewController* shown = controller->shownChildViewController();
        if (!shown)
            return controller;
        controller = shown;
    }
    return nullptr;
}

UIResponder* UIWindow::nextResponder() const
{
    // The responder chain ends at the application.
    return &UIApplication::sharedApplication();
}
