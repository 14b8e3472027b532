/*
 * Builds views inside a shown controller's root view and uses a simulated user to check which view
 * a touch reaches. The checks cover the frontmost deepest view, skipping hidden, transparent or
 * non-interactive views, clipping to a superview's bounds, a button against its container's
 * gesture recognisers, disabled buttons, and touches that fall through to the controller. Frames
 * are given in the parent's coordinates, so the expected tap points below are worked out by adding
 * up the origins.
 */
#include "UiTestSupport.h"

#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"

namespace {

class HitTestTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen = controller("Screen");
        show(screen);
        root = screen->view();
    }

    // Adds a plain view to the given parent, or to the root view when no parent is given, and
    // returns it so that tests can compare it with the view a tap hit.
    std::shared_ptr<UIView> addView(CGRect frame, UIView* parent = nullptr)
    {
        auto view = std::make_shared<UIView>(frame);
        (parent ? parent : root.get())->addSubview(view);
        return view;
    }

    std::shared_ptr<RecordingController> screen;
    std::shared_ptr<UIView> root;
    SimulatedUser user;
};

} // namespace

TEST_F(HitTestTest, TheFrontmostDeepestVisibleViewGetsTheTouch)
{
    auto back = addView(CGRectMake(0, 100, 200, 200));
    auto front = addView(CGRectMake(50, 150, 100, 100));
    auto inner = addView(CGRectMake(10, 10, 20, 20), front.get());

    // inner sits at absolute (60..80, 160..180), inside front at (50..150, 150..250), so (65,165)
    // reaches inner. (100,200) is in front but not in inner, and (10,110) lies only in back.
    EXPECT_EQ(user.tapAt({65, 165}).get(), inner.get());
    EXPECT_EQ(user.tapAt({100, 200}).get(), front.get());
    EXPECT_EQ(user.tapAt({10, 110}).get(), back.get());

    root->bringSubviewToFront(back.get());
    EXPECT_EQ(user.tapAt({65, 165}).get(), back.get());

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // All three properties are reset before each case, so only the one change being tested hides
    // back and lets the touch reach inner again.
    for (const Case& c : {Case{"hidden", [&] { back->setHidden(true); }},
                          Case{"transparent", [&] { back->setAlpha(0); }},
                          Case{"no interaction", [&] { back->setUserInteractionEnabled(false); }}}) {
        back->setHidden(false);
        back->setAlpha(1);
        back->setUserInteractionEnabled(true);
        c.change();
        EXPECT_EQ(user.tapAt({65, 165}).get(), inner.get()) << c.name;
    }
}

TEST_F(HitTestTest, SubviewsOutsideTheirSuperviewCannotBeTouched)
{
    auto box = addView(CGRectMake(0, 100, 50, 50));
    // sticking spans absolute x 40..90 but box ends at x 50. (45,110) lies inside both, while
    // (80,110) lies outside box and falls through to root.
    auto sticking = addView(CGRectMake(40, 0, 50, 50), box.get());
    EXPECT_EQ(user.tapAt({45, 110}).get(), sticking.get());
    EXPECT_EQ(user.tapAt({80, 110}).get(), root.get());
    EXPECT_TRUE(user.tap(sticking.get())) << "the part inside the box can be touched";
    // Lies entirely outside box at absolute x 60..80, so no point of it can be tapped.
    auto outside = addView(CGRectMake(60, 0, 20, 20), box.get());
    EXPECT_FALSE(user.tap(outside.get()));
}

TEST_F(HitTestTest, AButtonTakesItsTapFromASuperviewsRecogniserButNotFromALongPress)
{
    // The back button of the bar: a tappable container with a button inside; one tap, one action.
    auto container = addView(CGRectMake(0, 100, 35, 44));
    int containerTaps = 0, buttonTaps = 0, presses = 0;
    container->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++containerTaps; }));
    // The button spans absolute (11.5..23.5, 112..132), so (2,102) below misses it and reaches
    // only the container's tap recogniser.
    auto button = std::make_shared<UIButton>(CGRectMake(11.5, 12, 12, 20));
    button->addTarget(nullptr, [&](UIControl*) { ++buttonTaps; }, UIControlEventTouchUpInside);
    container->addSubview(button);

    EXPECT_TRUE(user.tap(button.get()));
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(containerTaps, 0);
    EXPECT_TRUE(user.tapAt({2, 102}).get());
    EXPECT_EQ(containerTaps, 1);
    EXPECT_EQ(buttonTaps, 1);

    auto press = std::make_shared<UILongPressGestureRecognizer>([&](UIGestureRecognizer* g) {
        if (g->state() == UIGestureRecognizerState::Began)
            ++presses;
    });
    press->setMinimumPressDuration(0.5);
    container->addGestureRecognizer(press);
    // 0.6 s passes the 0.5 s minimum, so the recogniser begins once and the button's touch-up
    // never fires.
    EXPECT_TRUE(user.longPress(button.get(), 0.6));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(buttonTaps, 1) << "the press cancels the button's touch";
    EXPECT_TRUE(user.longPress(button.get(), 0.3));
    EXPECT_EQ(presses, 1) << "too short for the press";
}

TEST_F(HitTestTest, ADisabledButtonPassesTheTouchToWhatIsBehindIt)
{
    int taps = 0;
    auto button = std::make_shared<UIButton>(CGRectMake(0, 100, 100, 40));
    button->setTitle("立即进入", UIControlStateNormal);
    button->addTarget(nullptr, [&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    root->addSubview(button);
    // While disabled, the button does not take the tap by its title. Hidden, it cannot be tapped
    // either, so only the enabled tap counts.
    button->setEnabled(false);
    EXPECT_FALSE(user.tapText("立即进入"));
    button->setEnabled(true);
    EXPECT_TRUE(user.tapText("立即进入"));
    button->setHidden(true);
    EXPECT_FALSE(user.tapText("立即进入"));
    EXPECT_EQ(taps, 1);
}

TEST_F(HitTestTest, TouchesThatNoViewTakesGoUpToTheScreen)
{
    struct TouchLoggingController : UIViewController {
        void touchesBegan(const UITouch&) override { ++began; }
        int began = 0;
    };
    auto touchy = std::make_shared<TouchLoggingController>();
    // A controller installed as the window's root receives the touch that the label does not
    // handle.
    window->setRootViewController(touchy);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 100, 100, 20));
    touchy->view()->addSubview(label);
    user.tap(label.get());
    EXPECT_EQ(touchy->began, 1);
}
