#pragma once

// The start screen, the first screen in the window, without navigation bar, back button or status
// bar. On the first run of this welcome version it shows three welcome pages with "跳过" and, on the
// last page, "立即进入"; on every later start it shows the launch image. It asks the app API whether
// an update exists (OnlineModel), at most once per calendar day when it shows the launch image and on
// every start that shows the welcome pages, and offers an update as an action sheet (UpdateOfferRule
// decides whether). Finally it puts a navigation controller around the tab shell at the root of the
// application delegate's window: at once when today's check is done, when the check answers, or
// when a welcome page button is tapped.
//
// Store keys (app scope): "firstOpenApp" (the welcome version once the welcome pages were shown),
// "lastCheckOnlineDate" ("yyyy-MM-dd" of the last answered check, success or failure),
// "last_version_notice" (see UpdateOfferRule).
//
// Ownership: made with std::make_shared like every controller. While a check is waiting for its
// answer the screen keeps itself alive, so that the answer is stored and the offer runs even after
// the screen has left the window. It observes "checkOnlineCb" from the start of the check until it
// is destroyed. Main thread only: the answer, the notification and the offer run on the main queue.

#include "app/startup/VersionModel.h"
#include "core/base/AppBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageCarousel.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"

#include <memory>
#include <string>
#include <vector>

class InitViewController : public AppBaseViewController, public ImageCarouselDelegate {
public:
    // Creation and lifetime
    InitViewController();
    ~InitViewController() override;

    // View life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The launch image, or the welcome pages with their buttons.
    void initSubViews();
    // A welcome page came into view: "立即进入" on the last page only, "跳过" on all others.
    void onScrolled(ImageCarousel* carousel, long index) override;
    // Hands over to the tab shell.
    void showIndex();

    // The daily check and the offer
    void checkOnline();
    void checkOnlineCb(const Notification& notification);
    // Offers `version` when UpdateOfferRule says so; nothing without a version.
    void showUpdateAlert(const std::shared_ptr<VersionModel>& version);

    // Properties
    std::shared_ptr<ImageCarousel> scrollView() const { return scrollView_; }
    const std::vector<std::string>& imageArray() const { return imageArray_; }
    std::shared_ptr<UIButton> skipButton() const { return skipButton_; }
    std::shared_ptr<UIButton> entryButton() const { return entryButton_; }
    std::shared_ptr<UIImageView> bgImageView() const { return bgImageView_; }

private:
    bool showsWelcomePages() const { return scrollView_ && scrollView_->superview(); }
    void addWelcomePages();
    std::shared_ptr<UIButton> makeButton(const std::string& title);
    // The screen that presents the offer: this one while it is in the window, else the window's root.
    UIViewController* offerPresenter();

    std::vector<std::string> imageArray_;
    std::shared_ptr<ImageCarousel> scrollView_;
    std::shared_ptr<UIButton> skipButton_;
    std::shared_ptr<UIButton> entryButton_;
    std::shared_ptr<UIImageView> bgImageView_;
    std::shared_ptr<InitViewController> keepUntilAnswered_;
};
