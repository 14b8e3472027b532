/*
 * Exercises the base screen inside a navigation stack built by the shared fixture: the bar's look
 * and flags, the back and right bar buttons, the error view, the progress overlays and the share
 * view. A simulated user taps and swipes through hit-testing, and the fixture's counting screens
 * record right taps, back taps and reloads. Overlay requests wait on the main run loop, so the
 * tests run it until idle before looking at the overlay, and they advance the fixture's clock to
 * time the self-hiding overlays.
 */
#include "BaseScreenTestSupport.h"

#include "core/share/ShareInfoModel.h"
#include "core/share/ShareView.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using AppBaseViewControllerTest = BaseScreenTest;

// Gives the button behind a bar item's custom view, or null when the item is absent or its view is
// not a button.
UIButton* customButton(const std::shared_ptr<UIBarButtonItem>& item)
{
    return item ? dynamic_cast<UIButton*>(item->customView().get()) : nullptr;
}

TEST_F(AppBaseViewControllerTest, BarLookOfARootScreenWithoutBackButton)
{
    UINavigationBar& bar = navigation->navigationBar();
    ASSERT_TRUE(bar.backgroundImage());
    EXPECT_EQ(bar.backgroundImage()->name(), "navigationbar_bg.png");
    ASSERT_TRUE(bar.shadowImage());
    EXPECT_EQ(bar.shadowImage()->name(), "");
    EXPECT_EQ(bar.titleTextAttributes(), (UITextAttributes{UIColor::whiteColor(), UIFont::boldSystemFontOfSize(18)}));
    EXPECT_EQ(root->title(), "柯维尔");
    // The swipe-back gesture is off, so backing out goes only through the bar button, as the
    // failed swipe below shows.
    EXPECT_FALSE(navigation->interactivePopGestureRecognizer().isEnabled());
    EXPECT_FALSE(root->automaticallyAdjustsScrollViewInsets());

    // A root screen gets no back button at all, neither the custom one nor the bar's own.
    EXPECT_TRUE(root->navigationItem().leftBarButtonItems().empty());
    EXPECT_TRUE(root->navigationItem().hidesBackButton());
    EXPECT_FALSE(bar.showsBackButton());

    // Without a right text or image there is still an empty 10-point text button.
    UIButton* right = customButton(root->navigationItem().rightBarButtonItem());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->frame().size, CGSizeMake(10, 30));
    EXPECT_EQ(right->titleForState(UIControlStateNormal), "");
    SimulatedUser user;
    EXPECT_TRUE(user.tapRightBarItem());
    EXPECT_EQ(root->rightTaps, 1);
}

TEST_F(AppBaseViewControllerTest, BackButtonPopsOncePerTapOnTheIconOrAroundIt)
{
    auto first = push();
    auto second = push();
    ASSERT_FALSE(second->navigationItem().hidesBackButton());
    const auto& items = second->navigationItem().leftBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0]->isSpace());
    // A negative fixed space of 15 points pulls the back container toward the bar's edge.
    EXPECT_EQ(items[0]->width(), -15);
    UIView* container = items[1]->customView().get();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->frame().size, CGSizeMake(35, 44));
    ASSERT_EQ(container->subviews().size(), 1u);
    auto* icon = dynamic_cast<UIButton*>(container->subviews()[0].get());
    ASSERT_TRUE(icon);
    // The 12 by 20 icon sits centred in the 35 by 44 container: (35 - 12) / 2 = 11.5 and (44 - 20)
    // / 2 = 12.
    EXPECT_EQ(icon->frame(), CGRectMake(11.5, 12, 12, 20));
    ASSERT_TRUE(icon->backgroundImageForState(UIControlStateNormal));
    EXPECT_EQ(icon->backgroundImageForState(UIControlStateNormal)->name(), "backIcon");

    SimulatedUser user;
    EXPECT_FALSE(user.swipeBack());
    EXPECT_TRUE(user.tap(icon));
    EXPECT_EQ(second->backTaps, 1);
    EXPECT_EQ(navigation->topViewController(), first);

    // Layout must run after the pop, so the first screen's container has its place in the window
    // before a point is converted from it.
    window->layoutIfNeeded();
    UIView* firstContainer = first->navigationItem().leftBarButtonItems()[1]->customView().get();
    // A point 2 points into the container lies outside the icon, which starts at 11.5 by 12. The
    // tap therefore lands on the container itself and still pops exactly once.
    CGPoint corner = firstContainer->convertPointToView(CGPointMake(2, 2), nullptr);
    EXPECT_EQ(user.tapAt(corner).get(), firstContainer);
    EXPECT_EQ(first->backTaps, 1);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(AppBaseViewControllerTest, RightButtonIsTextOrImage)
{
    struct Case {
        const char* text;
        const char* image;
        double width;
    };
    // Text alone gives a 50-point custom button in the 12-point system font. An image, with or
    // without text, gives an image item in the Done style with a white tint, so the image wins
    // over the text.
    const Case cases[] = {{"编辑", "", 50}, {"编辑", "share.png", 0}, {"", "share.png", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "|" + c.image);
        auto screen = std::make_shared<CountingScreen>();
        screen->setRightButtonText(c.text);
        screen->setRightButtonImage(c.image);
        push(screen);
        auto item = screen->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(item);
        if (c.width > 0) {
            UIButton* button = customButton(item);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->frame().size, CGSizeMake(c.width, 30));
            EXPECT_EQ(button->titleForState(UIControlStateNormal), c.text);
            EXPECT_EQ(button->titleLabel().font(), UIFont::systemFontOfSize(12));
        } else {
            ASSERT_TRUE(item->image());
            EXPECT_EQ(item->image()->name(), c.image);
            EXPECT_EQ(item->tintColor(), UIColor::whiteColor());
            EXPECT_EQ(item->style(), UIBarButtonItemStyle::Done);
        }
        SimulatedUser user;
        EXPECT_TRUE(user.tapRightBarItem());
        EXPECT_EQ(screen->rightTaps, 1);
        // Popping after each case puts the next screen straight onto the root again.
        navigation->popViewControllerAnimated(false);
    }
}

TEST_F(AppBaseViewControllerTest, BarFlagsApplyAtEveryAppearance)
{
    auto bare = std::make_shared<CountingScreen>();
    bare->setIsHideNavigationBar(true);
    bare->setNavigationBackgroundImage("other_bg.png");
    push(bare);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // A hidden bar keeps the background of the screen that showed it last.
    EXPECT_EQ(navigation->navigationBar().backgroundImage()->name(), "navigationbar_bg.png");

    auto transparent = std::make_shared<CountingScreen>();
    transparent->setIsNavigationTransparent(true);
    push(transparent);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->navigationBar().backgroundImage()->name(), "");

    // Going back reapplies the hidden flag of the screen underneath, and returning to the root
    // shows the bar again, so the flags are set on each appearance and not only on the first push.
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    navigation->popToRootViewControllerAnimated(false);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(AppBaseViewControllerTest, ErrorViewIsOneViewInFrontAndATapRetries)
{
    EXPECT_FALSE(root->errorView());
    // Tapping with no error view shown still asks the screen to reload.
    root->errorViewClick();  // nothing to take away
    EXPECT_EQ(root->reloads, 1);

    root->showErrorView();
    std::shared_ptr<UIView> errorView = root->errorView();
    ASSERT_TRUE(errorView);
    EXPECT_EQ(errorView->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(errorView->backgroundColor(), UIColor::whiteColor());
    ASSERT_EQ(errorView->subviews().size(), 2u);
    auto* image = dynamic_cast<UIImageView*>(errorView->subviews()[0].get());
    auto* label = dynamic_cast<UILabel*>(errorView->subviews()[1].get());
    ASSERT_TRUE(image && label);
    // The 32-point icon is centred across the 375-point width, (375 - 32) / 2 = 171.5, and starts
    // a third of the way down. The label starts 37 points below the icon's top and has 15-point
    // margins: 375 - 30 = 345.
    EXPECT_EQ(image->frame(), CGRectMake(171.5, 667.0 / 3, 32, 32));
    EXPECT_EQ(label->text(), "出错了, 点击重新加载~");
    EXPECT_EQ(label->frame().minX(), 15);
    EXPECT_EQ(label->frame().width(), 345);
    EXPECT_EQ(label->frame().minY(), 667.0 / 3 + 37);
    EXPECT_EQ(label->numberOfLines(), 0);

    // Another full-size view laid on top shows that a second show brings the same error view back
    // to the front without adding a copy.
    root->view()->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 375, 667)));
    root->showErrorView();
    EXPECT_EQ(root->errorView(), errorView);
    const auto& subviews = root->view()->subviews();
    EXPECT_EQ(std::count(subviews.begin(), subviews.end(), errorView), 1);
    EXPECT_EQ(subviews.back(), errorView);

    SimulatedUser user;
    EXPECT_TRUE(user.tapText("出错了, 点击重新加载~"));
    EXPECT_EQ(root->reloads, 2);
    // A tap takes the error view off the screen but the screen keeps it, so the next show reuses
    // it.
    EXPECT_FALSE(errorView->superview());
    EXPECT_EQ(root->errorView(), errorView);

    root->showErrorView();
    EXPECT_EQ(root->view()->subviews().back(), errorView);
}

TEST_F(AppBaseViewControllerTest, SpinnerIsReusedWhileShownAndMadeAnewAfterAHide)
{
    root->createDefaultTipsPanel("加载中", true);
    EXPECT_FALSE(root->hud());  // the work waits on the main queue
    RunLoop::main().runUntilIdle();
    std::shared_ptr<ProgressOverlay> first = root->hud();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), root->view().get());
    EXPECT_EQ(first->mode(), OverlayMode::Spinner);
    EXPECT_EQ(first->titleText(), "加载中");
    EXPECT_EQ(first->minimumSize(), CGSizeMake(200, 20));
    EXPECT_EQ(first->titleFont(), UIFont::systemFontOfSize(13));

    // A request while the spinner is shown reuses it and only changes its title.
    root->createDefaultTipsPanel("再等等", false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(root->hud(), first);
    EXPECT_EQ(overlaysIn(*root->view()).size(), 1u);
    EXPECT_EQ(first->titleText(), "再等等");

    root->hideTipsPanel();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(first->superview());
    // Hiding takes the overlay out of the view, but the screen keeps its pointer until the next
    // request builds a new one.
    EXPECT_EQ(root->hud(), first);

    root->createDefaultTipsPanel("加载中", false);
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(root->hud());
    EXPECT_NE(root->hud(), first);
    EXPECT_EQ(overlaysIn(*root->view()).size(), 1u);
}

TEST_F(AppBaseViewControllerTest, HideRequestedBeforeTheFirstSpinnerIsShownStillHidesIt)
{
    root->hideTipsPanel();  // never showed anything
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(root->hud());

    root->createDefaultTipsPanel("加载中", true);
    // Both calls wait on the main queue and run in order, so the spinner is built and then hidden
    // in the same pass and never stays on the screen.
    root->hideTipsPanel();
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(root->hud());
    EXPECT_FALSE(root->hud()->superview());
    EXPECT_TRUE(overlaysIn(*root->view()).empty());
}

TEST_F(AppBaseViewControllerTest, TimedTextOverlayHidesOnTheClockEvenWhenTurnedIntoASpinner)
{
    // The message goes into the detail text in the bold 16-point font with no title; the clock is
    // advanced by hand to find the exact end at one second.
    root->createAutoDimissTipsPanel("网络异常，请稍后再试", 1.0);
    RunLoop::main().runUntilIdle();
    std::shared_ptr<ProgressOverlay> text = root->hud();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->mode(), OverlayMode::TextOnly);
    EXPECT_EQ(text->detailText(), "网络异常，请稍后再试");
    EXPECT_EQ(text->titleText(), "");
    EXPECT_EQ(text->detailFont(), UIFont::boldSystemFontOfSize(16));
    advance(0.999);
    EXPECT_TRUE(text->superview());
    advance(0.001);
    EXPECT_FALSE(text->superview());

    // Each timed overlay is new; a spinner asked for meanwhile takes it over but keeps its end.
    root->createAutoDimissTipsPanel("已收藏", 1.0);
    RunLoop::main().runUntilIdle();
    auto second = root->hud();
    EXPECT_NE(second, text);
    advance(0.5);
    root->createDefaultTipsPanel("加载中", false);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(root->hud(), second);
    EXPECT_EQ(second->mode(), OverlayMode::Spinner);
    // 0.5 + 0.5 seconds reach the end counted from when the timed overlay was shown, not from the
    // spinner request.
    advance(0.5);
    EXPECT_FALSE(second->superview());
}

TEST_F(AppBaseViewControllerTest, ThreadOverlayRequestsRunOnTheMainQueueInOrder)
{
    std::thread worker([screen = root] {
        screen->createDefaultTipsPanel("加载中", false);
        screen->createDefaultTipsPanel("快好了", false);
        screen->hideTipsPanel();
    });
    // Calls from another thread are only queued, so nothing shows until the main loop runs them.
    // The hide comes last and leaves the overlay with the second title off the screen.
    worker.join();
    EXPECT_FALSE(root->hud());
    RunLoop::main().runUntilIdle();
    ASSERT_TRUE(root->hud());
    EXPECT_EQ(root->hud()->titleText(), "快好了");
    EXPECT_FALSE(root->hud()->superview());
}

TEST_F(AppBaseViewControllerTest, ShareViewOpensOnlyWithALinkToShare)
{
    // Sets the info of an earlier share, so a refused opening can be seen by that info staying
    // unchanged.
    ShareView::showShareFrame("earlier", "", "", "", "");
    root->showShareView();
    auto info = std::make_shared<ShareInfoModel>();
    info->setTitle("冰岛极光");
    root->setShareInfo(info);
    // Neither a screen without share info nor one whose model has only a title replaces that info.
    root->showShareView();
    EXPECT_EQ(ShareView::info()["title"], Value("earlier"));

    info->setDesc("八天七晚");
    info->setOpenUrl("http://m.example.com/p/7");
    info->setImageUrl("http://img.example.com/7.jpg");
    info->setLinkUrl("http://m.example.com/p/7?copy=1");
    // With the description and the three links set, the info is rebuilt from the model: the open
    // URL goes under url and the link URL under copylink.
    root->showShareView();
    EXPECT_EQ(ShareView::info(), Value::dictionary({{"title", "冰岛极光"},
                                                    {"description", "八天七晚"},
                                                    {"url", "http://m.example.com/p/7"},
                                                    {"image", "http://img.example.com/7.jpg"},
                                                    {"copylink", "http://m.example.com/p/7?copy=1"}}));
}

TEST_F(AppBaseViewControllerTest, TouchOnTheScreenClosesTheKeyboard)
{
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 200, 30));
    root->view()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    SimulatedUser user;
    // Tapping the root view away from the field ends the field's editing.
    EXPECT_EQ(user.tapAt(CGPointMake(300, 500)), root->view());
    EXPECT_FALSE(field->isFirstResponder());
}

} // namespace
