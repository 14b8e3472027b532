#pragma once

// The base of every full screen of the app but the chat. It gives each screen one look of the
// navigation bar (background image, white bold title, a back button on the left, a text or image
// button on the right, each switchable in the subclass's constructor), a full-screen error view that
// retries when tapped, a spinner and a timed text overlay, the share record of the page it shows and
// the share-button hook.
//
// The bar settings are read once, in viewDidLoad; only the two "hide" flags are applied again at
// every appearance. A subclass sets its properties in its constructor and calls the base first in
// each override.
//
// Overlay requests (createDefaultTipsPanel, createAutoDimissTipsPanel, hideTipsPanel) may be made
// from any thread: each posts its work to the main queue and returns at once, and the work runs in
// the order of the requests. Everything else runs on the main thread.
//
// Ownership: made with std::make_shared like every controller; it owns its error view (made on the
// first showErrorView and kept) and keeps the overlay it showed last (hud) even after it is hidden.
// Posted overlay work keeps the screen alive until it has run.

#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

class ShareInfoModel;
class UIControl;
struct UITouch;

class AppBaseViewController : public UIViewController {
public:
    // Creation and lifetime
    AppBaseViewController();
    ~AppBaseViewController() override;

    // View life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Bar
    // The bar's title: bold 18-point white text.
    void setNavigationItemTitle(const std::string& title);
    // A text button as the right bar item, replacing any earlier one (10 points wide when empty).
    void setRightBarButoonText(const std::string& text);
    // The back button: pops this screen, animated.
    virtual void leftButtonClick(UIControl* sender);
    // The right bar button: nothing here.
    virtual void rightButtonClick(UIControl* sender);

    // Error view
    // Shows the error view in front of everything else in the screen's view.
    void showErrorView();
    // A tap on the error view: takes it off the screen. Subclasses call this first and load again.
    virtual void errorViewClick();

    // Overlays (posted to the main queue)
    // A spinner titled `text` over the screen, reusing the last overlay while it is still in the view.
    // `setDefaultSize` gives it a minimum size of 200 x 20 points.
    void createDefaultTipsPanel(const std::string& text, bool setDefaultSize);
    // A new text overlay over the screen, hidden after `seconds`; it takes the place of the overlay
    // showing, if any, rather than stacking over it.
    void createAutoDimissTipsPanel(const std::string& text, double seconds);
    // Hides the overlay that hud holds once the requests made before have run.
    void hideTipsPanel();

    // Sharing
    // Opens the share sheet for shareInfo when it has a link to share.
    virtual void showShareView();

    // Touches: a touch on the screen ends editing (the keyboard closes); it goes no further.
    void touchesBegan(const UITouch& touch) override;

    // Properties
    const std::string& viewTitle() const { return viewTitle_; }
    void setViewTitle(std::string title) { viewTitle_ = std::move(title); }
    const std::string& navigationBackgroundImage() const { return navigationBackgroundImage_; }
    void setNavigationBackgroundImage(std::string name) { navigationBackgroundImage_ = std::move(name); }
    bool isNavigationTransparent() const { return isNavigationTransparent_; }
    void setIsNavigationTransparent(bool transparent) { isNavigationTransparent_ = transparent; }
    bool isHideNavigationBar() const { return isHideNavigationBar_; }
    void setIsHideNavigationBar(bool hide) { isHideNavigationBar_ = hide; }
    bool isHideNavigationLeftButton() const { return isHideNavigationLeftButton_; }
    void setIsHideNavigationLeftButton(bool hide) { isHideNavigationLeftButton_ = hide; }
    const std::string& rightButtonText() const { return rightButtonText_; }
    void setRightButtonText(std::string text) { rightButtonText_ = std::move(text); }
    const std::string& rightButtonImage() const { return rightButtonImage_; }
    void setRightButtonImage(std::string name) { rightButtonImage_ = std::move(name); }
    // The overlay this screen showed last; main thread only.
    std::shared_ptr<ProgressOverlay> hud() const { return hud_; }
    void setHud(std::shared_ptr<ProgressOverlay> hud) { hud_ = std::move(hud); }
    std::shared_ptr<UIView> errorView() const { return errorView_; }
    void setErrorView(std::shared_ptr<UIView> view) { errorView_ = std::move(view); }
    std::shared_ptr<ShareInfoModel> shareInfo() const { return shareInfo_; }
    void setShareInfo(std::shared_ptr<ShareInfoModel> info) { shareInfo_ = std::move(info); }

private:
    void applyBarBackground();
    void makeRightButton();
    void makeBackButton();
    std::shared_ptr<UIView> makeErrorView();
    // Runs `work` on the main queue with this screen kept alive until then.
    void postToMain(std::function<void(AppBaseViewController&)> work);

    std::string viewTitle_;
    std::string navigationBackgroundImage_ = "navigationbar_bg.png";
    std::string rightButtonText_;
    std::string rightButtonImage_;
    std::shared_ptr<ProgressOverlay> hud_;
    std::shared_ptr<UIView> errorView_;
    std::shared_ptr<ShareInfoModel> shareInfo_;
    bool isNavigationTransparent_ = false;
    bool isHideNavigationBar_ = false;
    bool isHideNavigationLeftButton_ = false;
};
