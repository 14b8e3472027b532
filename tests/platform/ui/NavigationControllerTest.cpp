/*
 * Tests for the navigation controller, checked through the screens' event log, the simulated user
 * and the resulting view frames. The log records what the screens are told, in order. Most tests
 * follow the same steps: build screens with controller(), wrap them in a navigation controller,
 * put it on screen with show(), act, then compare takeLog() with the expected order. Later tests
 * encode small PNGs with libpng's simplified API and check which bar background pictures count as
 * opaque and how an opaque bar moves the top screen's frame down.
 */
#include "UiTestSupport.h"
#include "support/Pictures.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"

#include <png.h>

TEST_F(UiTest, PushAndBackTellBothScreensInTheSystemsOrder)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);

    auto b = controller("B");
    navigation->pushViewController(b, true);
    // B loads its view before A hears anything. After that, each will/did call alternates between
    // the leaving and the arriving screen rather than grouping by screen.
    EXPECT_EQ(takeLog(), (EventLog{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear", "A.viewDidDisappear",
                                   "B.viewDidAppear"}));
    EXPECT_TRUE(navigation->lastTransitionAnimated());
    EXPECT_EQ(b->navigationController(), navigation.get());
    EXPECT_TRUE(b->view()->isDescendantOfView(window.get()));
    // While A is covered its view is out of the hierarchy, not just hidden underneath B.
    EXPECT_EQ(a->view()->superview(), nullptr);

    SimulatedUser user;
    // tapBack returns whether a back button was there to tap, so ASSERT stops the test if B showed
    // none.
    ASSERT_TRUE(user.tapBack());
    EXPECT_EQ(takeLog(), (EventLog{"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear", "A.viewDidAppear"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // A popped screen no longer points back at the stack it left.
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_FALSE(user.tapBack()) << "the root screen has no back button";

    // A screen loads its view once, however often it is shown.
    navigation->pushViewController(b, false);
    // Pushing B again leaves B.viewDidLoad out of the log, so its first entry is A's notice.
    EXPECT_EQ(takeLog().front(), "A.viewWillDisappear");
}

// Only C was visible before the pop and only A is visible after, so B, in the middle, hears
// nothing.
TEST_F(UiTest, PopToRootTellsOnlyTheTopScreenAndTheRoot)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);
    navigation->pushViewController(controller("B"), false);
    navigation->pushViewController(controller("C"), false);
    takeLog();

    auto popped = navigation->popToRootViewControllerAnimated(false);
    // Both screens above the root, B and C, are handed back.
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(takeLog(), (EventLog{"C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear"}));
    EXPECT_FALSE(navigation->lastTransitionAnimated());
    // At the root there is nothing to pop, so the call returns null.
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);
}

// Pushing R and then editing the stack without animation is how one screen gets swapped for
// another while the user sees a single push.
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
    // std::erase removes every element equal to b, leaving A and R.
    std::erase(stack, b);
    navigation->setViewControllers(stack, false);
    // Clears the log without checking it; only the final state matters here.
    takeLog();

    EXPECT_EQ(navigation->viewControllers(), (UINavigationController::Stack{a, replacement}));
    EXPECT_EQ(b->parentViewController(), nullptr);
    SimulatedUser user;
    ASSERT_TRUE(user.tapBack());
    EXPECT_EQ(navigation->topViewController(), a);
}

// Before the controller is in a window, pushes are recorded but no screen is told anything.
TEST_F(UiTest, ANavigationControllerOutsideTheWindowTellsNothingUntilShown)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    navigation->pushViewController(controller("B"), false);
    EXPECT_TRUE(log->empty());

    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Once shown, only the top screen, B, loads and appears.
    EXPECT_EQ(takeLog(), (EventLog{"B.viewDidLoad", "B.viewWillAppear", "B.viewDidAppear"}));
    // A sits below B and has never been shown, so its view stays unloaded.
    EXPECT_FALSE(a->isViewLoaded());
}

TEST_F(UiTest, PushingAScreenTwiceIsRefused)
{
    auto a = controller("A");
    auto navigation = std::make_shared<UINavigationController>(a);
    show(navigation);
    // A is already the root, so the push is refused, with no change to the stack and no events.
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

    // swipeBack returns false and the stack stays at two screens while the recogniser is off.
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
    // The handler counts taps through a reference to a local, so it must not outlive this test.
    b->navigationItem().setRightBarButtonItem(
        UIBarButtonItem::withTitle("分享", UIBarButtonItemStyle::Plain, [&](UIBarButtonItem*) { ++rightTaps; }));
    b->setTitle("详情");
    SimulatedUser user;
    EXPECT_TRUE(user.tapRightBarItem());
    EXPECT_EQ(rightTaps, 1);
    // The bar's text form lists the title, the left items and the right items. The search is on a
    // substring, so other screen text around it does not matter.
    EXPECT_NE(user.screenText().find("bar: \"详情\" left: [< back] right: [分享]"), std::string::npos)
        << user.screenText();

    // With its back button hidden, B still has the right item, but tapBack now finds nothing.
    b->navigationItem().setHidesBackButton(true);
    EXPECT_FALSE(user.tapBack());
    navigation->setNavigationBarHidden(true);
    // Hiding the whole bar also puts the right item out of reach.
    EXPECT_FALSE(user.tapRightBarItem());
}

TEST_F(UiTest, TheNavigationDelegateHearsBeforeAndAfterTheScreensDo)
{
    // The delegate writes into the fixture's shared log, so its entries interleave with the
    // screens' own.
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
    // willShow comes before B even loads and carries the push's animated flag. didShow comes after
    // B.viewDidAppear.
    EXPECT_EQ(takeLog(), (EventLog{"willShow animated", "B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                   "A.viewDidDisappear", "B.viewDidAppear", "didShow"}));
}

namespace {

// A 64 x 1 PNG of the colour type given: 2 RGB, 4 grey with alpha, 6 RGBA; 3 is a palette whose
// colours are see-through (a tRNS chunk).
Data pngBytes(uint8_t colourType)
{
    // The simplified libpng API expects a zeroed png_image with its version field set before
    // writing.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 1;
    // The output format is looked up by colour type. Entries holding 0 are not used by the tests
    // below.
    const uint32_t formats[] = {PNG_FORMAT_RGB, 0, 0, PNG_FORMAT_RGBA_COLORMAP, PNG_FORMAT_GA, 0, PNG_FORMAT_RGBA};
    image.format = formats[colourType];
    // Only the palette case uses a colour map, with two entries.
    image.colormap_entries = colourType == 3 ? 2 : 0;
    // 64 pixels times 4 bytes covers the widest format, four channels per pixel.
    std::vector<uint8_t> pixels(64 * 4, 0x80);
    // Two RGBA colour-map entries of 4 bytes each. The first has alpha 128, which makes the
    // palette see-through.
    const uint8_t colormap[] = {10, 20, 30, 128, 40, 50, 60, 255};
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only works out the encoded size into size.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, colormap);
    Data png{std::vector<uint8_t>(size)};
    // The second call encodes into a buffer of that size and sets size to the bytes used. A
    // failure marks the test failed but still returns the bytes.
    if (!png_image_write_to_memory(&image, png.bytes.data(), &size, 0, pixels.data(), 0, colormap))
        ADD_FAILURE() << "test picture not encoded";
    // Trims the buffer to the length actually written.
    png.bytes.resize(size);
    return png;
}

Data jpegBytes()
{
    return jpegPhoto(64, 1, 0, 0.8);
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
        {"RGB PNG", UIImage::imageWithData(pngBytes(2), "bar.png"), false},
        {"JPEG", UIImage::imageWithData(jpegBytes(), "bar.jpg"), false},
        {"RGBA PNG", UIImage::imageWithData(pngBytes(6), "bar.png"), true},
        {"grey with alpha", UIImage::imageWithData(pngBytes(4), "bar.png"), true},
        {"palette with transparency", UIImage::imageWithData(pngBytes(3), "bar.png"), true},
        {"empty image", UIImage::emptyImage(), true},
        {"missing resource", UIImage::imageNamed("no-such-bar.png"), true},
        {"no image", nullptr, true},
    };
    for (const auto& c : cases) {
        UINavigationBar bar;
        // Each bar starts with an opaque picture, so every case also checks that a later picture,
        // or null, replaces the earlier opacity.
        bar.setBackgroundImage(UIImage::imageWithData(pngBytes(2)));
        bar.setBackgroundImage(c.image);
        EXPECT_EQ(bar.isTranslucent(), c.translucent) << c.what;
    }
}

TEST_F(UiTest, TheTopScreenStartsBelowAShownOpaqueBar)
{
    auto root = controller("A");
    auto navigation = std::make_shared<UINavigationController>(root);
    show(navigation);
    // 603 is 667 minus the 64 points the bar reserves at the top.
    const CGRect full = CGRectMake(0, 0, 375, 667);
    const CGRect belowBar = CGRectMake(0, 64, 375, 603);
    // With the default see-through bar, the root runs under it at full height.
    EXPECT_EQ(root->view()->frame(), full) << "a translucent bar lets the screen run under it";

    // An opaque background picture turns the bar opaque and pushes the screen below it at once,
    // with no push or relayout call.
    navigation->navigationBar().setBackgroundImage(UIImage::imageWithData(pngBytes(2)));
    EXPECT_EQ(root->view()->frame(), belowBar);

    // Hiding the bar gives the full height back, and showing it again moves the screen down again.
    navigation->setNavigationBarHidden(true);
    EXPECT_EQ(root->view()->frame(), full);
    navigation->setNavigationBarHidden(false);
    EXPECT_EQ(root->view()->frame(), belowBar);

    auto pushed = controller("B");
    navigation->pushViewController(pushed, false);
    EXPECT_EQ(pushed->view()->frame(), belowBar);
    // An empty image makes the bar see-through again, so the top screen extends under it.
    navigation->navigationBar().setBackgroundImage(UIImage::emptyImage());
    EXPECT_EQ(pushed->view()->frame(), full) << "the transparent bar option";

    // A screen that leaves the top edge out of its layout starts below the see-through bar too.
    auto edgeless = controller("C");
    // With no extended edges, C stays below the bar even though the bar is translucent.
    edgeless->setEdgesForExtendedLayout(UIRectEdgeNone);
    navigation->pushViewController(edgeless, false);
    EXPECT_TRUE(navigation->navigationBar().isTranslucent());
    EXPECT_EQ(edgeless->view()->frame(), belowBar);
    navigation->setNavigationBarHidden(true);
    EXPECT_EQ(edgeless->view()->frame(), full) << "no bar, nothing to stay below";
    navigation->setNavigationBarHidden(false);
    navigation->popViewControllerAnimated(false);

    // The first row of a list at the top of the screen lies below the bar, where a touch reaches it.
    navigation->navigationBar().setTranslucent(false);
    auto row = std::make_shared<UIView>(CGRectMake(0, 0, 375, 44));
    pushed->view()->addSubview(row);
    EXPECT_EQ(window->hitTest(CGPointMake(100, 70)), row.get());
}

// Screens style the shared bar while their view loads, before it is placed.
TEST_F(UiTest, AScreenThatMakesTheBarOpaqueWhileLoadingStartsBelowIt)
{
    // viewDidLoad runs during the push, before the view is placed, so the bar's change to opaque
    // has to be seen by the frame set afterwards.
    class Styling : public UIViewController {
        void viewDidLoad() override
        {
            navigationController()->navigationBar().setBackgroundImage(UIImage::imageWithData(pngBytes(2)));
        }
    };
    auto navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    show(navigation);
    auto styling = std::make_shared<Styling>();
    navigation->pushViewController(styling, true);
    // The same below-bar frame as the previous test: 667 minus 64 in height.
    EXPECT_EQ(styling->view()->frame(), CGRectMake(0, 64, 375, 603));
}

// A title view replaces the title on the phone: the bar shows, and answers to, what the view shows.
TEST_F(UiTest, ABarWithATitleViewShowsWhatTheViewShows)
{
    auto screen = controller("A");
    auto navigation = std::make_shared<UINavigationController>(screen);
    show(navigation);
    // This title is set but should never show, because the title view takes its place.
    screen->setTitle("目的地");
    auto titleView = std::make_shared<UIView>(CGRectMake(0, 0, 105, 44));
    auto label = std::make_shared<UILabel>(CGRectMake(25, 11, 54, 22));
    label->setText("出发地");
    auto arrow = std::make_shared<UIImageView>(CGRectMake(82, 17, 16, 16));
    arrow->setImage(UIImage::imageNamed("changeLocation.png"));
    titleView->addSubview(label);
    titleView->addSubview(arrow);
    int taps = 0;
    // Taps anywhere in the title view reach this recogniser, including taps on the label inside
    // it.
    titleView->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++taps; }));
    screen->navigationItem().setTitleView(titleView);

    SimulatedUser user;
    // The bar's text form shows the label's text in place of the screen's title.
    EXPECT_TRUE(user.sees("bar: \"出发地\"")) << user.screenText();
    EXPECT_FALSE(user.sees("目的地")) << user.screenText();
    EXPECT_FALSE(user.tapText("目的地")) << "the hidden title is nothing to tap";
    EXPECT_TRUE(user.tapText("出发地"));
    EXPECT_EQ(taps, 1);

    // With the label hidden, the bar falls back to describing the arrow by its image name.
    label->setHidden(true);
    EXPECT_TRUE(user.sees("bar: [changeLocation.png]")) << user.screenText();
    screen->navigationItem().setTitleView(std::make_shared<UIView>());
    // A title view with nothing readable shows up as a custom item.
    EXPECT_TRUE(user.sees("bar: [custom]")) << user.screenText();
}

// A screen that opens another as its view loads (the home page with the page of the push that
// started the app): only the screen on top shows, whether the stack is shown first or later.
TEST_F(UiTest, AScreenPushedWhileTheTopOneLoadsIsTheOneShown)
{
    class Opener : public UIViewController {
    public:
        // Pushing from viewDidLoad means the push starts while the stack is itself loading or
        // pushing this screen.
        void viewDidLoad() override { navigationController()->pushViewController(opened, false); }
        std::shared_ptr<UIViewController> opened = std::make_shared<UIViewController>();
    };
    for (bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "the root loads as the stack shows" : "the screen loads as it is pushed");
        // In the first run the Opener is the root, so it loads when the stack is shown. In the
        // second run it is pushed afterwards onto a plain root.
        auto root = shownFirst ? std::make_shared<Opener>() : nullptr;
        // The two branches have different pointer types, so the Opener is cast to the base type to
        // make one expression.
        auto navigation = std::make_shared<UINavigationController>(root ? std::static_pointer_cast<UIViewController>(root)
                                                                        : controller("A"));
        show(navigation);
        auto opener = root ? root : std::make_shared<Opener>();
        if (!shownFirst)
            navigation->pushViewController(opener, false);
        EXPECT_EQ(navigation->topViewController(), opener->opened);
        EXPECT_TRUE(opener->opened->view()->isDescendantOfView(window.get()));
        // The opener never reaches the window, because the opened screen takes its place before it
        // is shown.
        EXPECT_EQ(opener->view()->superview(), nullptr) << "the opener's view is not shown under it";
    }
}
