/*
 * Implements the controller's lifecycle: the view loads lazily on first use, and an appearance
 * state (Disappeared, Appearing, Appeared, Disappearing) moves through paired begin and end calls
 * that also reach the children whose views sit inside this controller's view. Containers change
 * their shown child through transition, which keeps the will/did calls in the phone's order around
 * the view change. Presentation is always recorded on the root of the parent chain, which adds the
 * presented view to its window. The parent, presented and presenting links and the view's
 * controller back-pointer are shared state that each relation change updates on both sides.
 */
#include "platform/ui/UIViewController.h"

#include "platform/ui/UIMenuController.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cstdio>

UIViewController::UIViewController() = default;

// Clears the back-pointers that children, the presented controller and the view hold, so none of
// them keeps pointing at a destroyed controller; the view is cleared only if it still names this
// controller.
UIViewController::~UIViewController()
{
    for (auto& child : children_)
        child->parent_ = nullptr;
    if (presented_)
        presented_->presenting_ = nullptr;
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
}

// View

std::shared_ptr<UIView> UIViewController::view()
{
    if (view_)
        return view_;
    loadView();
    // An overriding loadView may leave view_ null; a plain screen-sized view then stands in,
    // without the default white background.
    if (!view_)
        setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
    // The flag keeps viewDidLoad to one call: if the view is later set to null and loaded again,
    // loadView runs again but viewDidLoad does not.
    if (!viewDidLoadCalled_) {
        viewDidLoadCalled_ = true;
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    // Another controller may have taken this view since, so its back-pointer is cleared only when
    // it still names this one.
    if (view_ && view_->controller_ == this)
        view_->controller_ = nullptr;
    view_ = std::move(view);
    if (view_)
        view_->controller_ = this;
}

void UIViewController::loadView()
{
    auto view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(UIColor::whiteColor());
    setView(view);
}

// Appearance

void UIViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // Repeated requests are no-ops: appearing while Appearing or Appeared returns, and
    // disappearing while Disappearing or Disappeared returns, so children are never told twice.
    if (appearing == (appearance_ == UIAppearanceState::Appeared || appearance_ == UIAppearanceState::Appearing))
        return;
    transitionAnimated_ = animated;
    if (appearing) {
        // Loads the view before viewWillAppear, so the hook can use it.
        view();
        appearance_ = UIAppearanceState::Appearing;
        viewWillAppear(animated);
    } else {
        appearance_ = UIAppearanceState::Disappearing;
        // The edit menu goes with the screen it points into.
        if (view_)
            UIMenuController::sharedMenuController().hideMenuPointingInto(view_.get());
        viewWillDisappear(animated);
    }
    for (auto* child : appearanceChildren())
        child->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition()
{
    // An end call with no transition in progress returns without touching the children.
    if (appearance_ == UIAppearanceState::Appearing) {
        appearance_ = UIAppearanceState::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearance_ == UIAppearanceState::Disappearing) {
        appearance_ = UIAppearanceState::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    for (auto* child : appearanceChildren())
        child->endAppearanceTransition();
}

std::vector<UIViewController*> UIViewController::appearanceChildren() const
{
    // Children added by hand follow their parent while their views are in the parent's view.
    std::vector<UIViewController*> shown;
    for (const auto& child : children_) {
        // Both views must be loaded; since a view counts as its own descendant, a child sharing
        // the parent's view also follows.
        if (child->view_ && view_ && child->view_->isDescendantOfView(view_.get()))
            shown.push_back(child.get());
    }
    return shown;
}

void UIViewController::transition(UIViewController* leaving, UIViewController* coming, bool animated,
                                  const std::function<void()>& changeViews)
{
    // The same controller leaving and coming gets no appearance calls; only the views change.
    if (leaving == coming) {
        changeViews();
        return;
    }
    // Counts Appearing as shown, so a child switch made while the container itself appears still
    // informs the children.
    bool shown = appearance_ == UIAppearanceState::Appeared || appearance_ == UIAppearanceState::Appearing;
    if (shown && coming)
        coming->view();  // the coming screen loads before anyone is told
    if (shown && leaving)
        leaving->beginAppearanceTransition(false, animated);
    if (shown && coming)
        coming->beginAppearanceTransition(true, animated);
    changeViews();
    if (shown && leaving)
        leaving->endAppearanceTransition();
    if (shown && coming)
        coming->endAppearanceTransition();
}

void UIViewController::installChildView(UIViewController* child, UIView* container)
{
    auto view = child->view();
    view->setFrame(container->bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Index 0 puts the child's view behind any bars already in the container; the flexible mask
    // lets it follow the container's size.
    container->insertSubviewAtIndex(view, 0);
}

// Title and items

void UIViewController::setTitle(const std::string& title)
{
    title_ = title;
    navigationItem_.setTitle(title);
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem()
{
    // Made on first use from the title at that moment; a later setTitle does not rename it.
    if (!tabBarItem_)
        tabBarItem_ = std::make_shared<UITabBarItem>(title_, nullptr, nullptr);
    return tabBarItem_;
}

// Containment

UINavigationController* UIViewController::navigationController() const
{
    // Starts at the parent, so the controller itself is never returned even when it is a
    // navigation controller.
    for (UIViewController* c = parent_; c; c = c->parent_) {
        if (auto* navigation = dynamic_cast<UINavigationController*>(c))
            return navigation;
    }
    return nullptr;
}

UITabBarController* UIViewController::tabBarController() const
{
    for (UIViewController* c = parent_; c; c = c->parent_) {
        if (auto* tabs = dynamic_cast<UITabBarController*>(c))
            return tabs;
    }
    return nullptr;
}

void UIViewController::adopt(const std::shared_ptr<UIViewController>& child)
{
    // The old parent's release erases its shared pointer, but the caller's `child` still holds the
    // controller; adopt does not add it to children_.
    if (child->parent_ && child->parent_ != this)
        child->parent_->release(child.get());
    child->parent_ = this;
}

void UIViewController::release(UIViewController* child)
{
    if (child->parent_ == this)
        child->parent_ = nullptr;
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it != children_.end())
        children_.erase(it);
}

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child)
{
    // Null, self and a child already here are ignored, so children_ holds no duplicates.
    if (!child || child.get() == this || child->parent_ == this)
        return;
    adopt(child);
    children_.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController()
{
    if (!parent_)
        return;
    // Holds this controller for the rest of the call, as release erases the parent's pointer to
    // it.
    auto keep = sharedAs<UIViewController>();
    parent_->release(this);
}

// Presentation

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion)
{
    if (!controller)
        return;
    UIViewController* host = this;
    // The root of the parent chain hosts the presentation, so a child inside a container presents
    // through that container.
    while (host->parent_)
        host = host->parent_;
    UIWindow* window = host->view_ ? host->view_->window() : nullptr;
    if (!window || window->isHidden()) {
        std::fprintf(stderr, "Warning: attempt to present %s on %s whose view is not in the window hierarchy\n",
                     controller->className().c_str(), host->className().c_str());
        return;
    }
    if (host->presented_) {
        std::fprintf(stderr, "Warning: attempt to present %s on %s which is already presenting %s\n",
                     controller->className().c_str(), host->className().c_str(),
                     host->presented_->className().c_str());
        return;
    }
    host->presented_ = controller;
    controller->presenting_ = host;
    host->lastPresentationAnimated_ = animated;
    lastPresentationAnimated_ = animated;
    // Only FullScreen hides the host; other styles leave the host appeared, with no calls to it.
    bool coversHost = controller->modalStyle_ == UIModalPresentationStyle::FullScreen;
    // Requires Appeared exactly; a host still Appearing presents without any appearance calls,
    // though the view is still added to the window.
    bool shown = host->appearance_ == UIAppearanceState::Appeared;
    auto view = controller->view();
    if (shown && coversHost)
        host->beginAppearanceTransition(false, animated);
    if (shown)
        controller->beginAppearanceTransition(true, animated);
    view->setFrame(window->bounds());
    window->addSubview(view);
    if (shown && coversHost)
        host->endAppearanceTransition();
    if (shown)
        controller->endAppearanceTransition();
    if (completion)
        completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    if (presented_) {
        dismissPresented(animated, completion);
        return;
    }
    if (presenting_) {
        presenting_->dismissPresented(animated, completion);
        return;
    }
    // Inside a presented container: the presented ancestor goes.
    for (UIViewController* c = parent_; c; c = c->parent_) {
        if (c->presenting_) {
            c->presenting_->dismissPresented(animated, completion);
            return;
        }
    }
}

void UIViewController::dismissPresented(bool animated, const std::function<void()>& completion)
{
    auto leaving = presented_;
    if (!leaving)
        return;
    // A nested presentation goes first, without the completion, so dismissal runs from the deepest
    // presented controller back up.
    if (leaving->presented_)
        leaving->dismissPresented(animated, {});
    lastPresentationAnimated_ = animated;
    bool coversHost = leaving->modalStyle_ == UIModalPresentationStyle::FullScreen;
    // Judged on the leaving controller, since it is the one that was told it appeared.
    bool shown = leaving->appearance_ == UIAppearanceState::Appeared;
    if (shown)
        leaving->beginAppearanceTransition(false, animated);
    if (shown && coversHost)
        beginAppearanceTransition(true, animated);
    // The view leaves between the begin and end calls, matching the order in transition.
    if (leaving->view_)
        leaving->view_->removeFromSuperview();
    presented_ = nullptr;
    leaving->presenting_ = nullptr;
    if (shown)
        leaving->endAppearanceTransition();
    if (shown && coversHost)
        endAppearanceTransition();
    if (completion)
        completion();
}

UIResponder* UIViewController::nextResponder() const
{
    // A presented controller's root view has the window as superview; a view outside any hierarchy
    // passes on to the parent.
    if (view_ && view_->superview())
        return view_->superview();
    return parent_;
}

// Text tree

std::string UIViewController::descriptionLine() const
{
    std::string line = className();
    // Uses the navigation item's title, which setTitle keeps equal to title_ unless the item is
    // changed directly.
    if (!navigationItem_.title().empty())
        line += " \"" + navigationItem_.title() + "\"";
    if (!view_)
        line += " (view not loaded)";
    return line;
}

void UIViewController::appendChildrenTree(std::string& out, int depth) const
{
    for (const auto& child : children_)
        child->appendTree(out, depth);
}

void UIViewController::appendTree(std::string& out, int depth) const
{
    out.append(size_t(depth) * 2, ' ');
    out += descriptionLine();
    out += '\n';
    appendChildrenTree(out, depth + 1);
    // The label sits one level deeper than this controller and the presented tree two levels: at
    // depth 0 the presented controller's line is indented four spaces.
    if (presented_) {
        out.append(size_t(depth + 1) * 2, ' ');
        out += "presented:\n";
        presented_->appendTree(out, depth + 2);
    }
}

std::string UIViewController::treeDescription() const
{
    std::string out;
    appendTree(out, 0);
    return out;
}
