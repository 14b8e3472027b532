#include "UiTestSupport.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UINavigationController.h"

TEST_F(UiTest, PushAndBackTellBothScreensInTheSystemsOrder)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);

    auto b = controller("B");
    navigation->pushViewController(b, true);
    EXPECT_EQ(takeLog(), (EventLog{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear", "A.viewDidDisappear",
                                   "B.viewDidAppear"}));
    EXPECT_TRUE(navigation->lastTransitionAnimated());
    EXPECT_EQ(b->navigationController(), navigation.get());
    EXPECT_TRUE(b->view()->isDescendantOfView(window.get()));
    EXPECT_EQ(a->view()->superview(), nullptr);

    SimulatedUser user;
    ASSERT_TRUE(user.tapBack());
    EXPECT_EQ(takeLog(), (EventLog{"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear", "A.viewDidAppear"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_FALSE(user.tapBack()) << "the root screen has no back button";

    // A screen loads its view once, however often it is shown.
    navigation->pushViewController(b, false);
    EXPECT_EQ(takeLog().front(), "A.viewWillDisappear");
}

TEST_F(UiTest, PopToRootTellsOnlyTheTopScreenAndTheRoot)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);
    navigation->pushViewController(controller("B"), false);
    navigation->pushViewController(controller("C"), false);
    takeLog();

    auto popped = navigation->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(takeLog(), (EventLog{"C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear"}));
    EXPECT_FALSE(navigation->lastTransitionAnimated());
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);
}

TEST_F(UiTest, ReplacingTheStackPutsTheNewScreenInTheOldOnesPlace)
{
    auto a = controller("A");
    auto b = controller("B");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);
    navigation->pushViewController(b, true);

    auto replacement = controller("R");
    navigation->pushViewController(replacement, true);
    auto stack = navigation->viewControllers();
    std::erase(stack, b);
    navigation->setViewControllers(stack, false);
    takeLog();

    EXPECT_EQ(navigation->viewControllers(), (UINavigationController::Stack{a, replacement}));
    EXPECT_EQ(b->parentViewController(), nullptr);
    SimulatedUser user;
    ASSERT_TRUE(user.tapBack());
    EXPECT_EQ(navigation->topViewController(), a);
}

TEST_F(UiTest, ANavigationControllerOutsideTheWindowTellsNothingUntilShown)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    navigation->pushViewController(controller("B"), false);
    EXPECT_TRUE(log->empty());

    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(takeLog(), (EventLog{"B.viewDidLoad", "B.viewWillAppear", "B.viewDidAppear"}));
    EXPECT_FALSE(a->isViewLoaded());
}

TEST_F(UiTest, PushingAScreenTwiceIsRefused)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);
    navigation->pushViewController(a, true);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(log->empty());
}

TEST_F(UiTest, TheEdgeSwipeGoesBackOnlyWhileEnabled)
{
    auto navigation = std::make_shared<UINavigationController>(controller("A"));
    show(navigation);
    navigation->pushViewController(controller("B"), true);
    SimulatedUser user;

    navigation->interactivePopGestureRecognizer().setEnabled(false);
    EXPECT_FALSE(user.swipeBack());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);

    navigation->interactivePopGestureRecognizer().setEnabled(true);
    EXPECT_TRUE(user.swipeBack());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(UiTest, BarItemsAreTappableAndHidingTheBackButtonRemovesIt)
{
    auto a = controller("A");
    auto b = controller("B");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);
    navigation->pushViewController(b, false);

    int rightTaps = 0;
    b->navigationItem().setRightBarButtonItem(
        UIBarButtonItem::withTitle("分享", UIBarButtonItemStyle::Plain, [&](UIBarButtonItem*) { ++rightTaps; }));
    b->setTitle("详情");
    SimulatedUser user;
    EXPECT_TRUE(user.tapRightBarItem());
    EXPECT_EQ(rightTaps, 1);
    EXPECT_NE(user.screenText().find("bar: \"详情\" left: [< back] right: [分享]"), std::string::npos)
        << user.screenText();

    b->navigationItem().setHidesBackButton(true);
    EXPECT_FALSE(user.tapBack());
    navigation->setNavigationBarHidden(true);
    EXPECT_FALSE(user.tapRightBarItem());
}

TEST_F(UiTest, TheNavigationDelegateHearsBeforeAndAfterTheScreensDo)
{
    struct Delegate : UINavigationControllerDelegate {
        explicit Delegate(std::shared_ptr<EventLog> log) : log(std::move(log)) {}
        void navigationControllerWillShowViewController(UINavigationController*, UIViewController*, bool animated) override
        {
            log->push_back(animated ? "willShow animated" : "willShow");
        }
        void navigationControllerDidShowViewController(UINavigationController*, UIViewController*, bool) override
        {
            log->push_back("didShow");
        }
        std::shared_ptr<EventLog> log;
    };
    auto navigation = std::make_shared<UINavigationController>(controller("A"));
    auto delegate = std::make_shared<Delegate>(log);
    navigation->setDelegate(delegate);
    show(navigation);
    navigation->pushViewController(controller("B"), true);
    EXPECT_EQ(takeLog(), (EventLog{"willShow animated", "B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                   "A.viewDidDisappear", "B.viewDidAppear", "didShow"}));
}
