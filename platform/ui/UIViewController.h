#pragma once

// UIViewController: a screen. It loads its view on first use (loadView, then viewDidLoad once) and is
// told when the view appears and disappears. Containers (navigation and tab bar controllers) and
// presentation drive those calls in the phone's order: the controller that leaves is told "will
// disappear" before the one that comes is told "will appear"; then the views change; then "did
// disappear" and "did appear" follow in the same order. Controllers outside a visible window are
// told nothing until their window shows them. Transitions finish at once; the animated flag is
// passed on and recorded.
//
// Ownership: a controller owns its view, its child controllers and the controller it presents; its
// parent and presenting controller are non-owning pointers cleared when the relation ends.
// Controllers are created with std::make_shared and used on the main thread only.

#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UINavigationController;
class UITabBarController;
class UITabBarItem;

enum class UIModalPresentationStyle { FullScreen, OverFullScreen, OverCurrentContext, Custom };
enum class UIModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
enum class UIAppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class UIViewController : public UIResponder {
public:
    // Creation and lifetime
    UIViewController();
    ~UIViewController() override;

    // View
    std::shared_ptr<UIView> view();  // loads it on first use
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<UIView> view);
    virtual void loadView();  // by default a plain view over the main screen
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}

    // Appearance, as containers and windows drive it
    UIAppearanceState appearanceState() const { return appearance_; }
    bool isAppeared() const { return appearance_ == UIAppearanceState::Appeared; }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Title and bar items
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);  // also the navigation item's title
    UINavigationItem& navigationItem() { return navigationItem_; }
    virtual std::shared_ptr<UITabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabBarItem_ = std::move(item); }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    // The edges of the screen under which the view may reach (all by default): a navigation
    // controller lays a view that leaves out the top edge below its bar, see-through or not.
    UIRectEdge edgesForExtendedLayout() const { return extendedEdges_; }
    void setEdgesForExtendedLayout(UIRectEdge edges) { extendedEdges_ = edges; }
    bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { adjustsInsets_ = adjusts; }
    UIModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { modalStyle_ = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }

    // Containment
    UIViewController* parentViewController() const { return parent_; }
    UINavigationController* navigationController() const;  // the nearest navigation controller above
    UITabBarController* tabBarController() const;          // the nearest tab bar controller above
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    virtual void addChildViewController(std::shared_ptr<UIViewController> child);
    void removeFromParentViewController();
    // The child whose view this container shows now (top of a stack, selected tab); null for none.
    virtual UIViewController* shownChildViewController() const { return nullptr; }

    // Presentation. The controller at the root of this one's containers presents, over its window;
    // a controller whose view is in no window presents nothing, and one that already presents
    // presents nothing more (both are reported on stderr, as the phone logs them).
    void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents, or, when it presents nothing, this controller itself.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    UIViewController* presentingViewController() const { return presenting_; }
    bool lastPresentationAnimated() const { return lastPresentationAnimated_; }

    // Responder chain: the view's superview (a root view's window).
    UIResponder* nextResponder() const override;

    // Text tree: the controller, its children and what it presents, two spaces per level.
    std::string treeDescription() const;
    void appendTree(std::string& out, int depth) const;

protected:
    // The children that appear and disappear with this controller.
    virtual std::vector<UIViewController*> appearanceChildren() const;
    // The description line ("UINavigationController (2) bar hidden").
    virtual std::string descriptionLine() const;
    virtual void appendChildrenTree(std::string& out, int depth) const;
    // Runs a change of shown child with the appearance calls in order, when this container is shown.
    void transition(UIViewController* leaving, UIViewController* coming, bool animated,
                    const std::function<void()>& changeViews);
    // Puts a child's view over `container`'s whole bounds, below the container's bars.
    static void installChildView(UIViewController* child, UIView* container);
    // Makes this the child's parent (taking it from any other parent) without listing it.
    void adopt(const std::shared_ptr<UIViewController>& child);
    // Ends the child's relation to this parent and drops it from the children.
    void release(UIViewController* child);
    std::vector<std::shared_ptr<UIViewController>> children_;

private:
    void dismissPresented(bool animated, const std::function<void()>& completion);

    std::shared_ptr<UIView> view_;
    UIViewController* parent_ = nullptr;
    std::shared_ptr<UIViewController> presented_;
    UIViewController* presenting_ = nullptr;
    UINavigationItem navigationItem_;
    std::shared_ptr<UITabBarItem> tabBarItem_;
    std::string title_;
    UIAppearanceState appearance_ = UIAppearanceState::Disappeared;
    UIModalPresentationStyle modalStyle_ = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::CoverVertical;
    bool transitionAnimated_ = false;
    bool viewDidLoadCalled_ = false;
    bool hidesBottomBarWhenPushed_ = false;
    bool adjustsInsets_ = true;
    UIRectEdge extendedEdges_ = UIRectEdgeAll;
    bool lastPresentationAnimated_ = false;
};
