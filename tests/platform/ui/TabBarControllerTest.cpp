/*
 * Checks a tab bar controller that holds two navigation controllers, Home and Book, with a
 * recording delegate that notes the selected index each time it is asked about a selection and
 * each time it is told of one. Selections come either from SimulatedUser touches or from
 * setSelectedIndex in code. Each test compares the delegate's lists with the appearance calls in
 * the UiTest event log. homeNavigation is kept so a test can push onto the first tab.
 */
#include "UiTestSupport.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"

namespace {

// Records selectedIndex inside each callback, so asked shows the index before a change and told
// the index after it; allow set to false refuses the selection.
class RecordingTabDelegate : public UITabBarControllerDelegate {
public:
    bool tabBarControllerShouldSelectViewController(UITabBarController* tabs, UIViewController*) override
    {
        asked.push_back(tabs->selectedIndex());
        return allow;
    }
    void tabBarControllerDidSelectViewController(UITabBarController* tabs, UIViewController*) override
    {
        told.push_back(tabs->selectedIndex());
    }
    bool allow = true;
    std::vector<long> asked;  // the selected index when asked
    std::vector<long> told;   // the selected index when told
};

class TabBarControllerTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        home = controller("Home");
        book = controller("Book");
        home->setTabBarItem(std::make_shared<UITabBarItem>("首页", UIImage::imageNamed("home.png"), nullptr));
        book->setTabBarItem(std::make_shared<UITabBarItem>("预订", UIImage::imageNamed("book.png"), nullptr));
        homeNavigation = std::make_shared<UINavigationController>(home);
        tabs->addChildViewController(homeNavigation);
        tabs->addChildViewController(std::make_shared<UINavigationController>(book));
        tabs->setDelegate(delegate);
        show(tabs);
    }

    std::shared_ptr<RecordingController> home, book;
    std::shared_ptr<UINavigationController> homeNavigation;
    std::shared_ptr<UITabBarController> tabs = std::make_shared<UITabBarController>();
    std::shared_ptr<RecordingTabDelegate> delegate = std::make_shared<RecordingTabDelegate>();
    SimulatedUser user;
};

} // namespace

TEST_F(TabBarControllerTest, AUserSelectionIsAskedThenToldAndChangesTheScreens)
{
    ASSERT_TRUE(user.selectTab(1));
    // Asked while tab 0 is still selected, told once tab 1 is; Book's view loads only now, and its
    // appear calls interleave with Home's disappear calls.
    EXPECT_EQ(delegate->asked, (std::vector<long>{0}));
    EXPECT_EQ(delegate->told, (std::vector<long>{1}));
    EXPECT_EQ(takeLog(), (EventLog{"Book.viewDidLoad", "Home.viewWillDisappear", "Book.viewWillAppear",
                                   "Home.viewDidDisappear", "Book.viewDidAppear"}));

    // Touching the selected tab again is a selection too, without appearance calls.
    ASSERT_TRUE(user.tapText("预订"));
    EXPECT_EQ(delegate->told, (std::vector<long>{1, 1}));
    EXPECT_TRUE(log->empty());
}

TEST_F(TabBarControllerTest, SelectionsByCodeAreNotToldToTheDelegate)
{
    // Code selection gives the same appearance order as a touch but skips both delegate calls.
    tabs->setSelectedIndex(1);
    EXPECT_TRUE(delegate->asked.empty());
    EXPECT_TRUE(delegate->told.empty());
    EXPECT_EQ(takeLog(), (EventLog{"Book.viewDidLoad", "Home.viewWillDisappear", "Book.viewWillAppear",
                                   "Home.viewDidDisappear", "Book.viewDidAppear"}));
    // An index past the two tabs is ignored, and the selection stays at 1.
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(TabBarControllerTest, ADelegateThatSaysNoKeepsTheTab)
{
    // A refusal makes the touch fail, tells nothing and runs no appearance calls.
    delegate->allow = false;
    EXPECT_FALSE(user.selectTab(1));
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_TRUE(delegate->told.empty());
    EXPECT_TRUE(log->empty());
}

TEST_F(TabBarControllerTest, TheBarHidesForAPushedScreenThatAsksAndComesBackOnPop)
{
    auto detail = controller("Detail");
    detail->setHidesBottomBarWhenPushed(true);
    // A pushed screen with hidesBottomBarWhenPushed hides the bar, and touches cannot reach a
    // hidden bar; the pop by the back button brings it back.
    homeNavigation->pushViewController(detail, true);
    EXPECT_TRUE(tabs->tabBar().isHidden());
    EXPECT_FALSE(user.selectTab(1)) << "a hidden bar cannot be touched";

    ASSERT_TRUE(user.tapBack());
    EXPECT_FALSE(tabs->tabBar().isHidden());
    EXPECT_TRUE(user.selectTab(1));
}

TEST_F(TabBarControllerTest, TheBarIs49PointsAtTheBottomAndShowsItemsAndMarks)
{
    // 49 high at y 618, so the bar ends at 667, the screen's bottom, across the full 375 width.
    EXPECT_EQ(tabs->tabBar().frame(), CGRectMake(0, 618, 375, 49));
    home->tabBarItem()->setBadgeValue("3");
    // A plain view tagged 888 on the bar stands in as a mark; screenText lists it after the items,
    // with the badge shown as (3) beside the first title.
    auto point = std::make_shared<UIView>(CGRectMake(75, 5, 10, 10));
    point->setTag(888);
    tabs->tabBar().addSubview(point);
    EXPECT_TRUE(user.sees("tabs: 首页*(3) | 预订 [mark tag=888]")) << user.screenText();

    // A touch on the mark still selects the tab under it.
    EXPECT_NE(user.tapAt(point->convertPointToView({5, 5}, nullptr)).get(), nullptr);
    // The tap lands on tab 0, which is already selected, so told records 0 once.
    EXPECT_EQ(delegate->told, (std::vector<long>{0}));
}
