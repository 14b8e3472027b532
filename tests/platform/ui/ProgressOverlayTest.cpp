/*
 * Tests the progress overlay: adding it to and removing it from a view, timed dismissal, panel
 * sizing and touch blocking. The fixture fixes the clock at a manual time and shows a recording
 * screen. Timed hides then run only when a test advances Clock and drains the main run loop.
 */
#include "UiTestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"

namespace {

class ProgressOverlayTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Clock::setManual(1'700'000'000);
        screen = controller("Screen");
        show(screen);
    }
    void TearDown() override
    {
        // Queued tasks run while the manual clock is still set, before the system clock is put
        // back.
        RunLoop::main().runUntilIdle();
        Clock::setSystem();
        UiTest::TearDown();
    }

    std::shared_ptr<RecordingController> screen;
    SimulatedUser user;
};

} // namespace

TEST_F(ProgressOverlayTest, AnOverlayShownOnAViewLeavesItWhenHidden)
{
    auto overlay = ProgressOverlay::showOn(screen->view().get(), true);
    ASSERT_NE(overlay, nullptr);
    overlay->setTitleText("正在加载中...");
    EXPECT_EQ(overlay->superview(), screen->view().get());
    // showOn makes the overlay cover its host's whole bounds.
    EXPECT_EQ(overlay->frame(), screen->view()->bounds());
    EXPECT_TRUE(overlay->isShowing());
    EXPECT_TRUE(user.sees("overlay (spinner): 正在加载中...")) << user.screenText();

    overlay->dismiss(true);
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_FALSE(user.sees("正在加载中..."));

    // One that does not remove itself stays in the view, invisible and untouchable.
    auto kept = ProgressOverlay::create(screen->view().get());
    screen->view()->addSubview(kept);
    kept->present(false);
    kept->dismiss(false);
    EXPECT_EQ(kept->superview(), screen->view().get());
    // The centre tap at 187, 333 must not land on the dismissed overlay, even though it is still
    // in the view.
    EXPECT_NE(user.tapAt({187, 333}).get(), kept.get());
    // With no host view, showOn returns null instead of an overlay.
    EXPECT_EQ(ProgressOverlay::showOn(nullptr, true), nullptr);
}

TEST_F(ProgressOverlayTest, ATimedDismissalFollowsTheClock)
{
    auto overlay = ProgressOverlay::showOn(screen->view().get(), true);
    overlay->setMode(OverlayMode::TextOnly);
    overlay->setDetailText("网络异常，请稍后再试");
    overlay->dismissAfter(1.0);

    // Draining the loop before advancing the clock lets the hide be scheduled against the starting
    // time.
    RunLoop::main().runUntilIdle();
    Clock::advance(0.99);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(overlay->isShowing());

    // A change of what it shows keeps the pending hide.
    overlay->setMode(OverlayMode::Spinner);
    // 0.99 plus 0.02 is 1.01 seconds, past the 1.0 delay, so only now is the overlay hidden and
    // removed.
    Clock::advance(0.02);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(overlay->isShowing());
    EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(ProgressOverlayTest, ThePanelFitsItsTextsWithinMarginsAndMinimumSize)
{
    auto overlay = ProgressOverlay::showOn(screen->view().get(), false);
    EXPECT_EQ(overlay->titleFont(), UIFont::boldSystemFontOfSize(16));
    overlay->setMode(OverlayMode::TextOnly);
    overlay->setTitleText("abcd");  // 4 narrow characters of 16 points: 32 x 19.2, rounded up
    // The panel is centred on the screen's middle, 187.5 and 333.5, which is half of 375 by 667.
    EXPECT_EQ(overlay->panelFrame(), CGRectMake(187.5 - 36, 333.5 - 30, 72, 60));

    overlay->setMinimumSize({200, 20});
    overlay->setMargin(10);
    overlay->setYOffset(150);
    // The text's 20-point height plus two 10-point margins gives 40. The 200-point minimum width
    // wins, so x is 187.5 minus 100, and the offset moves the centre down by 150.
    EXPECT_EQ(overlay->panelFrame(), CGRectMake(87.5, 333.5 - 20 + 150, 200, 40));

    overlay->setMode(OverlayMode::Icon);
    overlay->setIconView(std::make_shared<UIImageView>(CGRectMake(0, 0, 37, 37)));
    overlay->layoutIfNeeded();
    EXPECT_FALSE(overlay->iconView()->isHidden());
    // The height is the top margin, the 37-point icon, 4 points of spacing, the 20-point text and
    // the bottom margin, giving 81.
    EXPECT_EQ(overlay->panelFrame().height(), 10 + 37 + 4 + 20 + 10);
}

TEST_F(ProgressOverlayTest, AnOverlayTakesTouchesUnlessToldToLetThemPass)
{
    int taps = 0;
    auto button = std::make_shared<UIButton>(CGRectMake(100, 300, 175, 60));
    button->addTarget(nullptr, [&](UIControl*) { ++taps; }, UIControlEventTouchUpInside);
    screen->view()->addSubview(button);
    auto overlay = ProgressOverlay::showOn(screen->view().get(), true);
    // While the overlay is up, it takes the tap, so the button is never reached.
    EXPECT_FALSE(user.tap(button.get()));
    overlay->setUserInteractionEnabled(false);
    EXPECT_TRUE(user.tap(button.get()));
    EXPECT_EQ(taps, 1);
}
