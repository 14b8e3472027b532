/*
 * Keeps the tab children, the selected index and the tab bar in step. Every change of children or
 * selection swaps the leaving and coming child views inside transition, then rebuilds the bar's
 * items and its hidden state. Views are swapped only once this controller's view is loaded; until
 * then loadView installs the selected child. User taps reach selectTabByUser, where the delegate
 * may refuse them; setSelectedIndex does not ask it.
 */
#include "platform/ui/UITabBarController.h"

#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

UITabBarController::UITabBarController()
{
    CGRect screen = UIScreen::mainScreen().bounds();
    // On a 375 x 667 screen the bar sits at y = 618, full width and 49 high, and stays pinned to
    // the bottom as the view resizes.
    tabBar_ = std::make_shared<UITabBar>(CGRectMake(0, screen.height() - 49, screen.width(), 49));
    tabBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    tabBar_->setSelectionAction([this](long index) { selectTabByUser(index); });
}

UITabBarController::~UITabBarController()
{
    // The bar may outlive this controller, so its action must stop capturing this pointer.
    tabBar_->setSelectionAction({});
}

void UITabBarController::loadView()
{
    auto view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    view->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(tabBar_);
    setView(view);
    if (auto* selected = selectedViewController())
        installChildView(selected, view.get());
    updateTabBarHidden();
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool)
{
    // Read before the children change, so transition can compare the old and new selection.
    auto* leaving = selectedViewController();
    auto old = children_;
    std::erase(controllers, nullptr);
    for (auto& controller : controllers)
        adopt(controller);
    children_ = controllers;
    // The index is kept but clamped to the last child: index 3 with two new children becomes 1;
    // with none it is 0 and nothing is selected.
    selectedIndex_ = children_.empty() ? 0 : std::min<long>(selectedIndex_, long(children_.size()) - 1);
    auto* coming = selectedViewController();
    transition(leaving, coming, false, [&] {
        if (!isViewLoaded())
            return;
        // When the same child stays selected, its view is left in place.
        if (leaving && leaving != coming && leaving->isViewLoaded())
            leaving->view()->removeFromSuperview();
        if (coming && coming != leaving)
            installChildView(coming, view().get());
    });
    // Controllers missing from the new list are released after the transition.
    for (auto& controller : old) {
        if (std::find(children_.begin(), children_.end(), controller) == children_.end())
            release(controller.get());
    }
    updateItems();
}

void UITabBarController::addChildViewController(std::shared_ptr<UIViewController> child)
{
    // Null or already present children are ignored; otherwise the whole list goes through
    // setViewControllers, which keeps the selection.
    if (!child || std::find(children_.begin(), children_.end(), child) != children_.end())
        return;
    auto controllers = children_;
    controllers.push_back(std::move(child));
    setViewControllers(std::move(controllers));
}

UIViewController* UITabBarController::selectedViewController() const
{
    if (selectedIndex_ < 0 || selectedIndex_ >= long(children_.size()))
        return nullptr;
    return children_[size_t(selectedIndex_)].get();
}

void UITabBarController::setSelectedViewController(const UIViewController* controller)
{
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == controller)
            setSelectedIndex(long(i));
    }
}

void UITabBarController::setSelectedIndex(long index)
{
    // Out-of-range indices are ignored here, whereas setViewControllers clamps.
    if (index < 0 || index >= long(children_.size()))
        return;
    select(index);
}

void UITabBarController::select(long index)
{
    auto* leaving = selectedViewController();
    selectedIndex_ = index;
    auto* coming = selectedViewController();
    transition(leaving, coming, false, [&] {
        // Reselecting the same index still runs transition and updateItems but moves no views.
        if (!isViewLoaded() || leaving == coming)
            return;
        if (leaving && leaving->isViewLoaded())
            leaving->view()->removeFromSuperview();
        if (coming)
            installChildView(coming, view().get());
    });
    updateItems();
}

bool UITabBarController::selectTabByUser(long index)
{
    if (index < 0 || index >= long(children_.size()))
        return false;
    // Held as a shared pointer so the child stays alive through the delegate calls.
    auto keep = children_[size_t(index)];
    auto delegate = delegate_.lock();
    if (delegate && !delegate->tabBarControllerShouldSelectViewController(this, keep.get()))
        return false;
    // Touching the tab already shown takes its navigation stack back to the root.
    auto* navigation = dynamic_cast<UINavigationController*>(keep.get());
    if (index == selectedIndex_ && navigation)
        navigation->popToRootViewControllerAnimated(true);
    select(index);
    if (delegate)
        delegate->tabBarControllerDidSelectViewController(this, keep.get());
    return true;
}

void UITabBarController::updateItems()
{
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (auto& child : children_)
        items.push_back(child->tabBarItem());
    tabBar_->setItems(items);
    // With no children, index 0 is past the end, so the bar gets no selected item.
    tabBar_->setSelectedItem(selectedIndex_ < long(items.size()) ? items[size_t(selectedIndex_)] : nullptr);
    updateTabBarHidden();
}

void UITabBarController::updateTabBarHidden()
{
    bool hides = false;
    // The bar hides if any controller pushed above the navigation root asks for it; the root's own
    // flag is ignored, and tabs that are not navigation controllers always show the bar.
    if (auto* navigation = dynamic_cast<UINavigationController*>(selectedViewController())) {
        const auto& stack = navigation->viewControllers();
        for (size_t i = 1; i < stack.size(); ++i)
            hides = hides || stack[i]->hidesBottomBarWhenPushed();
    }
    tabBar_->setHidden(hides);
}

std::vector<UIViewController*> UITabBarController::appearanceChildren() const
{
    if (auto* selected = selectedViewController())
        return {selected};
    return {};
}

std::string UITabBarController::descriptionLine() const
{
    std::string line = className() + " (" + std::to_string(children_.size()) + " tabs, selected " +
                       std::to_string(selectedIndex_) + ")";
    if (tabBar_->isHidden())
        line += " tab bar hidden";
    return line;
}

void UITabBarController::appendChildrenTree(std::string& out, int depth) const
{
    for (size_t i = 0; i < children_.size(); ++i) {
        // Only the selected tab is printed in full; the others get one indented line with their
        // tab index.
        if (long(i) == selectedIndex_) {
            children_[i]->appendTree(out, depth);
            continue;
        }
        out.append(size_t(depth) * 2, ' ');
        out += children_[i]->className() + " (tab " + std::to_string(i) + ")\n";
    }
}
