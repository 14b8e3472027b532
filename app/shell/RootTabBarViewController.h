#pragma once

// The tab shell, the app's main screen once the start screen hands over: three tabs, "首页", "预订"
// and "我的", each holding its screen in a navigation controller of its own. It reports every tab
// the user selects to usage analytics (also the tab already selected; selections made by code are
// not reported), has the user-centre page reload whenever its tab is selected, and shows a red point
// on the home tab while a chat message is unread ("newImMessage" until "readImMessage") or new home
// content waits ("IndexContentUpdate" until "IndexContentUpdateRead").
//
// Nothing is kept across runs: after a restart the point is hidden until a notification comes.
//
// Ownership: made with std::make_shared like every controller; it owns its tabs and is its own tab
// bar delegate. It observes its four notifications from viewDidLoad until it is destroyed. Main
// thread only: the senders post those notifications on the main thread.

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UITabBarController.h"

#include <string>

class RootTabBarViewController : public UITabBarController, public UITabBarControllerDelegate {
public:
    // Change types of setTarBarItemBadgeValue.
    static constexpr long badgeChangeIncrement = 1;  // current + 1
    static constexpr long badgeChangeAdd = 2;        // current + value
    static constexpr long badgeChangeRemove = 3;     // no badge
    static constexpr long badgeChangeSet = 4;        // value

    RootTabBarViewController() = default;
    ~RootTabBarViewController() override;

    // View life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Tabs
    void loadLayoutViews();
    // Gives `screen` the tab look (title, images, title colours) and adds it as a tab inside a new
    // navigation controller.
    void addTabBarView(const std::shared_ptr<UIViewController>& screen, const std::string& title,
                       const std::string& normalImage, const std::string& selectedImage);
    void tabBarControllerDidSelectViewController(UITabBarController* controller,
                                                 UIViewController* selected) override;

    // Red point of the home tab
    void receiveNewPushNotify(const Notification& notification);
    void receiveImMessageRead();
    void gotIndexContentUpdate();
    void updatedIndexContent();
    void setTabBarPointBadgeIndex(long index, bool hidden);

    // The numeric badge of tab `index`, kept on its root screen's tab bar item. A result of 0 removes
    // the badge, a negative result leaves it as it was; an unknown change type or tab changes nothing.
    void setTarBarItemBadgeValue(long index, long badgeChangeTyle, long value);

    // Flags
    bool isReceivedImPush() const { return isReceivedImPush_; }
    void setIsReceivedImPush(bool received) { isReceivedImPush_ = received; }
    bool hasIndexContentUpdate() const { return hasIndexContentUpdate_; }
    void setHasIndexContentUpdate(bool waiting) { hasIndexContentUpdate_ = waiting; }

private:
    void observe(const std::string& name, NotificationCenter::Handler handler);
    void showHomePointUnless(bool keepShown);

    bool isReceivedImPush_ = false;
    bool hasIndexContentUpdate_ = false;
};
