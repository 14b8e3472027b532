/*
 * Tests the hints and the kept progress overlay that UIViewControllerHUD shows, on the window and
 * screen that ChatViewTest provides, with the manual clock driving each hint's two-second life.
 * Hints are found by scanning the window's subviews for ProgressOverlay, so the tests see only
 * what is on screen at that moment.
 */
#include "chat/ChatViewTestSupport.h"

#include "chat/views/UIViewControllerHUD.h"

namespace {

class HudTest : public ChatViewTest {
protected:
    // The hints standing in the window now.
    std::vector<ProgressOverlay*> hints() const
    {
        std::vector<ProgressOverlay*> found;
        for (const auto& view : window->subviews()) {
            if (auto* overlay = dynamic_cast<ProgressOverlay*>(view.get()))
                found.push_back(overlay);
        }
        return found;
    }

    UIViewControllerHUD hud;
};

} // namespace

TEST_F(HudTest, HintsStandBelowTheCentreByScreenAndLeaveAfterTwoSeconds)
{
    struct Case {
        double screenHeight;
        std::optional<double> extra;
        double yOffset;
    };
    // Each case gives the screen height, the extra offset if any, and the yOffset expected: 568
    // gives 200, while 667 and 736 give 150, to which the extra is added, so 667 with −100 is 50
    // and 736 with 20 is 170.
    const Case cases[] = {{568, std::nullopt, 200}, {667, std::nullopt, 150}, {667, -100, 50}, {736, 20, 170}};
    for (const auto& c : cases) {
        setScreenHeight(c.screenHeight);
        if (c.extra)
            hud.showHintYOffset("已复制", *c.extra);
        else
            hud.showHint("已复制");
        auto shown = hints();
        ASSERT_EQ(shown.size(), 1u) << c.screenHeight;
        ProgressOverlay* hint = shown[0];
        EXPECT_EQ(hint->mode(), OverlayMode::TextOnly);
        EXPECT_EQ(hint->titleText(), "已复制");
        EXPECT_EQ(hint->margin(), 10);
        EXPECT_EQ(hint->yOffset(), c.yOffset) << c.screenHeight;
        // The panel's centre lies yOffset below the screen's middle; for 667 that is 333.5 + 150 =
        // 483.5.
        EXPECT_EQ(hint->panelFrame().midY(), c.screenHeight / 2 + c.yOffset);

        // At 1.9 s the hint still stands; 0.2 s more passes its two seconds, and it must then
        // leave.
        Clock::advance(1.9);
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(hints().size(), 1u);
        Clock::advance(0.2);
        ASSERT_TRUE(RunLoop::main().spinUntil([&] { return hints().empty(); }, std::chrono::seconds(5)));
    }
}

TEST_F(HudTest, HintsLetTouchesThroughAndSeveralCanStand)
{
    auto button = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    screen->view()->addSubview(button);
    hud.showHint("一");
    hud.showHint("二");
    EXPECT_EQ(hints().size(), 2u);
    // The point 333 + 150 is the middle of the 667-point button plus the 150 offset, which is
    // where the hints stand, yet the tap still reaches the button beneath them.
    EXPECT_EQ(user.tapAt({187, 333 + 150}).get(), button.get());
}

TEST_F(HudTest, ReplacingHintsStandOneAtATimeEachForItsTwoSeconds)
{
    hud.showReplacingHintYOffset("alice加入了聊天室r9", -10);
    hud.showHint("已复制");  // a plain hint is no replacing one: it stays
    Clock::advance(1.5);
    RunLoop::main().runUntilIdle();
    hud.showReplacingHintYOffset("bob离开了聊天室r9", -10);
    auto shown = hints();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->titleText(), "已复制");
    EXPECT_EQ(shown[1]->titleText(), "bob离开了聊天室r9");
    // The −10 is added to the base offset of 150.
    EXPECT_EQ(shown[1]->yOffset(), 140);

    // The first one's time runs out: the hint that replaced it keeps its own two seconds.
    Clock::advance(0.6);
    RunLoop::main().runUntilIdle();
    shown = hints();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->titleText(), "bob离开了聊天室r9");
    Clock::advance(1.5);
    ASSERT_TRUE(RunLoop::main().spinUntil([&] { return hints().empty(); }, std::chrono::seconds(5)));
    hud.showReplacingHintYOffset("carol加入了聊天室r9", 0);  // the last one is gone: nothing to replace
    EXPECT_EQ(hints().size(), 1u);
}

TEST_F(HudTest, TheKeptOverlayIsHiddenButStillHeld)
{
    hud.hideHud();  // nothing kept yet: nothing happens
    hud.showHudInView(screen->view().get(), "正在发送...");
    auto first = hud.HUD();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), screen->view().get());
    EXPECT_TRUE(first->isShowing());
    EXPECT_TRUE(user.sees("正在发送...")) << user.screenText();

    hud.hideHud();
    EXPECT_FALSE(first->isShowing());
    // Hiding keeps the same overlay in HUD(); the next show replaces it with a new one.
    EXPECT_EQ(hud.HUD(), first);

    hud.showHudInView(screen->view().get(), "再来");
    EXPECT_NE(hud.HUD(), first);
    EXPECT_EQ(hud.HUD()->titleText(), "再来");
}
