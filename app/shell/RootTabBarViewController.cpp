/*
 * Root tab shell: viewDidLoad adds the home, booking and my tabs, each screen wrapped in its own
 * navigation controller, and subscribes to four notifications on the default centre until the
 * destructor removes it. The home tab's red point follows two flags, an unread chat message and
 * unread home content: either one shows it, and it hides only once both are cleared. Selecting a
 * tab reports its analytics event by position and reloads the my page. Tab badges change by count
 * with saturating arithmetic.
 */
#include "app/shell/RootTabBarViewController.h"

#include "app/shell/TabBarPointBadge.h"
#include "app/shell/TabRootScreens.h"
#include "core/base/TextInteger.h"
#include "platform/sdk/AnalyticsClient.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>
#include <limits>

namespace {

constexpr long kHomeTab = 0;
constexpr long kMyTab = 2;

// Indexed by tab position, in the order loadLayoutViews adds the tabs; a tab past the third
// reports nothing.
const char* const kTabEvents[] = {"Corvel_Homepage_view", "Corvel_Booking_Click", "Corvel_User_Center_Click"};

UITextAttributes tabTitleAttributes(UIColor color)
{
    return {color, UIFont::systemFontOfSize(12)};
}

// Adds without wrapping: on overflow the result is clamped to the limit on b's side, so LONG_MAX
// plus 1 gives LONG_MAX.
long saturatingAdd(long a, long b)
{
    long sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<long>::max() : std::numeric_limits<long>::min();
    return sum;
}

} // namespace

RootTabBarViewController::~RootTabBarViewController()
{
    // Needed because the handlers registered in viewDidLoad capture this by raw address.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// View life cycle

void RootTabBarViewController::viewDidLoad()
{
    UITabBarController::viewDidLoad();
    setDelegate(sharedAs<RootTabBarViewController>());
    loadLayoutViews();
    // Both red-point reasons start cleared, before any notification can arrive.
    isReceivedImPush_ = false;
    hasIndexContentUpdate_ = false;
    // The centre stops calling once this screen is gone, so the handlers may hold it by address.
    observe("newImMessage", [this](const Notification& notification) { receiveNewPushNotify(notification); });
    observe("readImMessage", [this](const Notification&) { receiveImMessageRead(); });
    observe("IndexContentUpdate", [this](const Notification&) { gotIndexContentUpdate(); });
    observe("IndexContentUpdateRead", [this](const Notification&) { updatedIndexContent(); });
}

void RootTabBarViewController::viewWillAppear(bool animated)
{
    UITabBarController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    navigationItem().setHidesBackButton(true);
}

void RootTabBarViewController::observe(const std::string& name, NotificationCenter::Handler handler)
{
    // The centre is given a shared pointer from weak_from_this; it is empty if the screen is not
    // owned by a shared_ptr.
    NotificationCenter::defaultCenter().addObserver(weak_from_this().lock(), name, std::move(handler));
}

// Tabs

void RootTabBarViewController::loadLayoutViews()
{
    // The order fixes the tab indices that kHomeTab, kMyTab and kTabEvents rely on.
    addTabBarView(makeHomeTabScreen(), "首页", "home_unselected.png", "home_selected.png");
    addTabBarView(makeBookTabScreen(), "预订", "book_unselected.png", "book_selected.png");
    addTabBarView(makeMyTabScreen(), "我的", "my_unselected.png", "my_selected.png");
}

void RootTabBarViewController::addTabBarView(const std::shared_ptr<UIViewController>& screen,
                                             const std::string& title, const std::string& normalImage,
                                             const std::string& selectedImage)
{
    auto item = screen->tabBarItem();
    item->setTitle(title);
    item->setImage(UIImage::imageNamed(normalImage));
    // Only the selected image keeps its own colours; the normal one is left to the tab bar's tint.
    item->setSelectedImage(UIImage::imageNamed(selectedImage)->imageWithRenderingMode(UIImageRenderingMode::AlwaysOriginal));
    item->setTitleTextAttributes(tabTitleAttributes(UIColor::colorWithRed(170 / 255.0, 170 / 255.0, 170 / 255.0, 1)),
                                 UIControlStateNormal);
    item->setTitleTextAttributes(tabTitleAttributes(UIColor::colorWithRed(51 / 255.0, 169 / 255.0, 225 / 255.0, 1)),
                                 UIControlStateSelected);
    // viewControllers() therefore holds navigation controllers, each with its screen as its first
    // child.
    addChildViewController(std::make_shared<UINavigationController>(screen));
}

void RootTabBarViewController::tabBarControllerDidSelectViewController(UITabBarController*, UIViewController* selected)
{
    const auto& tabs = viewControllers();
    auto found = std::find_if(tabs.begin(), tabs.end(), [selected](const auto& tab) { return tab.get() == selected; });
    // A controller not among the tabs gives tabs.size(), which with three tabs fails the next
    // check.
    long index = found - tabs.begin();
    if (index >= static_cast<long>(std::size(kTabEvents)))
        return;
    AnalyticsClient::shared().trackEvent(kTabEvents[index]);
    // Only the my tab goes on: its page reloads if it is the top of its navigation stack.
    if (index != kMyTab)
        return;
    auto* navigation = dynamic_cast<UINavigationController*>(selected);
    auto top = navigation ? navigation->topViewController() : nullptr;
    if (auto* page = dynamic_cast<MyTabScreen*>(top.get()))
        page->reloadPage();
}

// Red point of the home tab

void RootTabBarViewController::receiveNewPushNotify(const Notification&)
{
    // The flag keeps the point shown when home content is later read.
    isReceivedImPush_ = true;
    setTabBarPointBadgeIndex(kHomeTab, false);
}

void RootTabBarViewController::receiveImMessageRead()
{
    isReceivedImPush_ = false;
    // For example, a chat read while home content is still unread leaves the point shown.
    showHomePointUnless(hasIndexContentUpdate_);
}

void RootTabBarViewController::gotIndexContentUpdate()
{
    hasIndexContentUpdate_ = true;
    setTabBarPointBadgeIndex(kHomeTab, false);
}

void RootTabBarViewController::updatedIndexContent()
{
    // The point hides only if no chat message is still unread.
    hasIndexContentUpdate_ = false;
    showHomePointUnless(isReceivedImPush_);
}

// Hides the home point unless the other reason for it still holds.
void RootTabBarViewController::showHomePointUnless(bool keepShown)
{
    if (!keepShown)
        setTabBarPointBadgeIndex(kHomeTab, true);
}

void RootTabBarViewController::setTabBarPointBadgeIndex(long index, bool hidden)
{
    if (hidden)
        TabBarPointBadge::hidePointBadgeOnItemIndex(tabBar(), index);
    else
        TabBarPointBadge::showPointBadgeOnItemIndex(tabBar(), index);
}

void RootTabBarViewController::setTarBarItemBadgeValue(long index, long badgeChangeTyle, long value)
{
    const auto& tabs = viewControllers();
    // An index out of range or a tab with no child screen changes nothing.
    if (index < 0 || index >= static_cast<long>(tabs.size()) || tabs[index]->childViewControllers().empty())
        return;
    auto item = tabs[index]->childViewControllers().front()->tabBarItem();
    // No badge counts as 0.
    long current = item->badgeValue() ? textIntegerValue(*item->badgeValue()) : 0;

    // Increment adds 1 and ignores value, Add adds value, Set takes value as given, Remove clears
    // the badge, and any other type does nothing.
    switch (badgeChangeTyle) {
    case badgeChangeIncrement:
        value = saturatingAdd(current, 1);
        break;
    case badgeChangeAdd:
        value = saturatingAdd(current, value);
        break;
    case badgeChangeSet:
        break;
    case badgeChangeRemove:
        item->setBadgeValue(std::nullopt);
        return;
    default:
        return;
    }
    // Zero clears the badge, a positive count is written as decimal text, and a negative one
    // leaves the badge as it was; for example, a badge of "3" with Add -3 gives 0 and is cleared.
    if (value == 0)
        item->setBadgeValue(std::nullopt);
    else if (value > 0)
        item->setBadgeValue(std::to_string(value));
}
