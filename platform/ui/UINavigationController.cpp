/*
 * Keeps the stack of screens and sends every change through changeStack. changeStack adopts the
 * new screens and runs the appearance transition; inside it the top screen's view is swapped in
 * this controller's view, the bar's items are refreshed and the top view is framed. Screens that
 * left are released afterwards. Push, pop, pop-to and setViewControllers only build the new stack
 * and hand it over. The bar and the edge-pan recogniser call back into this controller through
 * closures that capture this, which the destructor clears or disables. layoutTopView runs again
 * whenever the bar's translucency or hidden flag changes.
 */
#include "platform/ui/UINavigationController.h"

#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"

#include <algorithm>
#include <cstdio>

// The bar sits at y 20 and is 44 points high, as wide as the main screen, and its width stretches
// with its superview.
UINavigationController::UINavigationController()
    : bar_(std::make_shared<UINavigationBar>(CGRectMake(0, 20, UIScreen::mainScreen().bounds().width(), 44)))
    , popGesture_(std::make_shared<UIScreenEdgePanGestureRecognizer>())
{
    bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bar_->setBackAction([this] {
        // The back button never pops the root screen.
        if (children_.size() > 1)
            popViewControllerAnimated(true);
    });
    bar_->setTranslucencyAction([this] { layoutTopView(); });
    popGesture_->addTarget([this](UIGestureRecognizer* gesture) {
        // Switched off for good when this controller goes (see the destructor).
        if (gesture->isEnabled() && gesture->state() == UIGestureRecognizerState::Ended && children_.size() > 1)
            popViewControllerAnimated(true);
    });
}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : UINavigationController()
{
    if (rootViewController)
        changeStack({rootViewController}, false);
}

UINavigationController::~UINavigationController()
{
    // The bar and the gesture may outlive this controller inside a view someone keeps.
    bar_->setItems(nullptr, nullptr);
    bar_->setBackAction({});
    bar_->setTranslucencyAction({});
    popGesture_->setEnabled(false);
}

void UINavigationController::loadView()
{
    auto view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(bar_);
    view->addGestureRecognizer(popGesture_);
    setView(view);
    // The order matters: the top view must be inside this view before layoutTopView runs, because
    // layoutTopView skips a top view whose superview is not this view.
    installTopView();
    updateBar();
    layoutTopView();
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const
{
    return children_.empty() ? nullptr : children_.back();
}

UIViewController* UINavigationController::visibleViewController() const
{
    auto top = topViewController();
    if (!top)
        return nullptr;
    if (auto presented = top->presentedViewController())
        return presented.get();
    return top.get();
}

void UINavigationController::changeStack(Stack stack, bool animated)
{
    lastAnimated_ = animated;
    auto leaving = topViewController();
    auto coming = stack.empty() ? nullptr : stack.back();
    // The old stack is kept so that the screens that leave can be found after children_ is
    // replaced.
    Stack old = children_;
    for (const auto& controller : stack) {
        // If this controller itself appears in the stack, it is not adopted as its own child.
        if (controller.get() != this)
            adopt(controller);
    }
    // children_ is replaced before the transition, so topViewController, updateBar and
    // installTopView already see the new stack.
    children_ = stack;
    // Screens that left the stack are let go after their last appearance calls.
    Stack removed;
    for (const auto& controller : old) {
        if (std::find(stack.begin(), stack.end(), controller) == stack.end())
            removed.push_back(controller);
    }
    auto delegate = delegate_.lock();
    // The delegate hears nothing when the top screen stays the same, for example when only a
    // screen below the top is replaced.
    if (delegate && coming && coming != leaving)
        delegate->navigationControllerWillShowViewController(this, coming.get(), animated);
    // The closure does nothing until this controller's view is loaded; loadView installs the top
    // view at that point.
    transition(leaving.get(), coming.get(), animated, [&] {
        if (!isViewLoaded())
            return;
        if (leaving && leaving != coming && leaving->isViewLoaded())
            leaving->view()->removeFromSuperview();
        if (coming && coming != leaving)
            installTopView();
        updateBar();
        layoutTopView();
    });
    for (const auto& controller : removed)
        release(controller.get());
    if (delegate && coming && coming != leaving)
        delegate->navigationControllerDidShowViewController(this, coming.get(), animated);
    // The enclosing tab bar controller is told of the new top screen so that it can update whether
    // its tab bar is hidden.
    if (auto* tabs = tabBarController())
        tabs->updateTabBarHidden();
}

void UINavigationController::installTopView()
{
    auto top = topViewController();
    if (!top)
        return;
    // This installs the top screen's view in this controller's view and may load that view.
    installChildView(top.get(), view().get());
    // Loading the screen's view may have pushed another one over it (a screen that opens a page as
    // it loads), whose view is the one shown.
    if (top != topViewController() && top->view()->superview() == view().get())
        top->view()->removeFromSuperview();
}

void UINavigationController::updateBar()
{
    // The item of the screen just below the top names the back button; with a single screen there
    // is no back item.
    UINavigationItem* top = children_.empty() ? nullptr : &children_.back()->navigationItem();
    UINavigationItem* back = children_.size() < 2 ? nullptr : &children_[children_.size() - 2]->navigationItem();
    bar_->setItems(top, back);
}

void UINavigationController::layoutTopView()
{
    auto top = topViewController();
    // Also called while the top screen's view is still loading (its set-up styles the bar).
    if (!isViewLoaded() || !top || !top->isViewLoaded() || top->view()->superview() != view().get())
        return;
    CGRect area = view()->bounds();
    // The top view goes under the bar only when the bar is translucent and the screen extends its
    // layout to the top edge. Otherwise it starts at the bar's bottom, y 64 for a bar at y 20 that
    // is 44 high, unless the bar is hidden.
    bool underBar = bar_->isTranslucent() && (top->edgesForExtendedLayout() & UIRectEdgeTop);
    double below = !bar_->isHidden() && !underBar ? bar_->frame().maxY() : 0;
    top->view()->setFrame(CGRectMake(area.minX(), area.minY() + below, area.width(), area.height() - below));
}

void UINavigationController::setViewControllers(Stack controllers, bool animated)
{
    // Null entries are dropped, so the stack never holds null.
    std::erase(controllers, nullptr);
    changeStack(std::move(controllers), animated);
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated)
{
    if (!controller)
        return;
    // A screen that is already in the stack would otherwise hold two places in children_.
    if (std::find(children_.begin(), children_.end(), controller) != children_.end()) {
        std::fprintf(stderr, "Warning: pushing %s, which is already in the navigation stack, is refused\n",
                     controller->className().c_str());
        return;
    }
    Stack stack = children_;
    stack.push_back(std::move(controller));
    changeStack(std::move(stack), animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    // With one screen or none, nothing is popped and null is returned.
    if (children_.size() < 2)
        return nullptr;
    auto popped = children_.back();
    Stack stack(children_.begin(), children_.end() - 1);
    changeStack(std::move(stack), animated);
    return popped;
}

UINavigationController::Stack UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (children_.empty())
        return {};
    return popToViewController(children_.front().get(), animated);
}

UINavigationController::Stack UINavigationController::popToViewController(const UIViewController* controller,
                                                                           bool animated)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == controller; });
    // Nothing is popped when the screen is not in the stack or is already on top.
    if (it == children_.end() || it + 1 == children_.end())
        return {};
    // For a stack A B C D, popping to B returns C D and leaves A B.
    Stack popped(it + 1, children_.end());
    Stack stack(children_.begin(), it + 1);
    changeStack(std::move(stack), animated);
    return popped;
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool)
{
    // The animated flag is ignored; the top view is resized at once to fill or leave the bar's
    // space.
    bar_->setHidden(hidden);
    layoutTopView();
}

std::shared_ptr<UITabBarItem> UINavigationController::tabBarItem()
{
    // An empty stack falls back to the controller's own tab bar item.
    if (!children_.empty())
        return children_.front()->tabBarItem();
    return UIViewController::tabBarItem();
}

std::vector<UIViewController*> UINavigationController::appearanceChildren() const
{
    if (children_.empty())
        return {};
    // Only the top screen receives the appearance calls passed down from this controller.
    return {children_.back().get()};
}

std::string UINavigationController::descriptionLine() const
{
    // Gives a line such as "UINavigationController (3) bar hidden".
    std::string line = className() + " (" + std::to_string(children_.size()) + ")";
    if (bar_->isHidden())
        line += " bar hidden";
    if (!popGesture_->isEnabled())
        line += " swipe-back off";
    return line;
}
