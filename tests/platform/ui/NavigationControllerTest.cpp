#include "UiTestSupport.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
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

namespace {

// Header-only picture bytes: enough for the image's size and its see-through judgement.
Data pngBytes(uint8_t colourType, bool transparencyChunk)
{
    std::vector<uint8_t> b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                           0, 0, 0, 1, 0, 0, 0, 64, 8, colourType, 0, 0, 0, 0, 0, 0, 0};
    if (transparencyChunk)
        b.insert(b.end(), {0, 0, 0, 0, 't', 'R', 'N', 'S', 0, 0, 0, 0});
    b.insert(b.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0});
    return Data{std::move(b)};
}

Data jpegBytes()
{
    return Data{{0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 64, 0, 1, 3, 0, 0, 0, 0}};
}

} // namespace

TEST_F(UiTest, OnlyAnOpaqueBackgroundPictureMakesTheBarOpaque)
{
    struct Case {
        const char* what;
        std::shared_ptr<UIImage> image;
        bool translucent;
    };
    const Case cases[] = {
        {"RGB PNG", UIImage::imageWithData(pngBytes(2, false), "bar.png"), false},
        {"JPEG", UIImage::imageWithData(jpegBytes(), "bar.jpg"), false},
        {"RGBA PNG", UIImage::imageWithData(pngBytes(6, false), "bar.png"), true},
        {"grey with alpha", UIImage::imageWithData(pngBytes(4, false), "bar.png"), true},
        {"palette with transparency", UIImage::imageWithData(pngBytes(3, true), "bar.png"), true},
        {"empty image", UIImage::emptyImage(), true},
        {"missing resource", UIImage::imageNamed("no-such-bar.png"), true},
        {"no image", nullptr, true},
    };
    for (const auto& c : cases) {
        UINavigationBar bar;
        bar.setBackgroundImage(UIImage::imageWithData(pngBytes(2, false)));
        bar.setBackgroundImage(c.image);
        EXPECT_EQ(bar.isTranslucent(), c.translucent) << c.what;
    }
}

TEST_F(UiTest, TheTopScreenStartsBelowAShownOpaqueBar)
{
    auto root = controller("A");
    auto navigation = std::make_shared<UINavigationController>(root);
    show(navigation);
    const CGRect full = CGRectMake(0, 0, 375, 667);
    const CGRect belowBar = CGRectMake(0, 64, 375, 603);
    EXPECT_EQ(root->view()->frame(), full) << "a translucent bar lets the screen run under it";

    navigation->navigationBar().setBackgroundImage(UIImage::imageWithData(pngBytes(2, false)));
    EXPECT_EQ(root->view()->frame(), belowBar);

    navigation->setNavigationBarHidden(true);
    EXPECT_EQ(root->view()->frame(), full);
    navigation->setNavigationBarHidden(false);
    EXPECT_EQ(root->view()->frame(), belowBar);

    auto pushed = controller("B");
    navigation->pushViewController(pushed, false);
    EXPECT_EQ(pushed->view()->frame(), belowBar);
    navigation->navigationBar().setBackgroundImage(UIImage::emptyImage());
    EXPECT_EQ(pushed->view()->frame(), full) << "the transparent bar option";

    // The first row of a list at the top of the screen lies below the bar, where a touch reaches it.
    navigation->navigationBar().setTranslucent(false);
    auto row = std::make_shared<UIView>(CGRectMake(0, 0, 375, 44));
    pushed->view()->addSubview(row);
    EXPECT_EQ(window->hitTest(CGPointMake(100, 70)), row.get());
}

// Screens style the shared bar while their view loads, before it is placed.
TEST_F(UiTest, AScreenThatMakesTheBarOpaqueWhileLoadingStartsBelowIt)
{
    class Styling : public UIViewController {
        void viewDidLoad() override
        {
            navigationController()->navigationBar().setBackgroundImage(UIImage::imageWithData(pngBytes(2, false)));
        }
    };
    auto navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    show(navigation);
    auto styling = std::make_shared<Styling>();
    navigation->pushViewController(styling, true);
    EXPECT_EQ(styling->view()->frame(), CGRectMake(0, 64, 375, 603));
}

// A title view replaces the title on the phone: the bar shows, and answers to, what the view shows.
TEST_F(UiTest, ABarWithATitleViewShowsWhatTheViewShows)
{
    auto screen = controller("A");
    auto navigation = std::make_shared<UINavigationController>(screen);
    show(navigation);
    screen->setTitle("目的地");
    auto titleView = std::make_shared<UIView>(CGRectMake(0, 0, 105, 44));
    auto label = std::make_shared<UILabel>(CGRectMake(25, 11, 54, 22));
    label->setText("出发地");
    auto arrow = std::make_shared<UIImageView>(CGRectMake(82, 17, 16, 16));
    arrow->setImage(UIImage::imageNamed("changeLocation.png"));
    titleView->addSubview(label);
    titleView->addSubview(arrow);
    int taps = 0;
    titleView->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++taps; }));
    screen->navigationItem().setTitleView(titleView);

    SimulatedUser user;
    EXPECT_TRUE(user.sees("bar: \"出发地\"")) << user.screenText();
    EXPECT_FALSE(user.sees("目的地")) << user.screenText();
    EXPECT_FALSE(user.tapText("目的地")) << "the hidden title is nothing to tap";
    EXPECT_TRUE(user.tapText("出发地"));
    EXPECT_EQ(taps, 1);

    label->setHidden(true);
    EXPECT_TRUE(user.sees("bar: [changeLocation.png]")) << user.screenText();
    screen->navigationItem().setTitleView(std::make_shared<UIView>());
    EXPECT_TRUE(user.sees("bar: [custom]")) << user.screenText();
}
