/*
 * For each test BaseScreenTest sets a 375 by 667 main screen, makes a CountingScreen the root of a
 * navigation controller in a key window, and registers a WindowKeeper as the application's
 * delegate, which the overlay code asks for the window. SetUp drains the main run loop last so the
 * screens' views are loaded before a test looks at them. Tests push more screens with push, list
 * overlays with overlaysIn and move the manual clock with advance; TearDown resets the shared
 * application so no delegate or window is left for the next test.
 */
#pragma once

// A window with a navigation controller for tests of the base screen and the app-wide overlays, on
// the manual clock; and a base screen that counts what its bar buttons and error view did.

#include "core/base/AppBaseViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "support/MainLoop.h"

#include <memory>
#include <vector>

class CountingScreen : public AppBaseViewController {
public:
    void leftButtonClick(UIControl* sender) override
    {
        // The tap is counted before the base handler runs, so it is counted even if that handler
        // pops the screen.
        ++backTaps;
        AppBaseViewController::leftButtonClick(sender);
    }
    void rightButtonClick(UIControl* sender) override
    {
        ++rightTaps;
        AppBaseViewController::rightButtonClick(sender);
    }
    void errorViewClick() override
    {
        // Counted only after the base class has handled the tap on the error view.
        AppBaseViewController::errorViewClick();
        ++reloads;
    }

    int backTaps = 0;
    int rightTaps = 0;
    int reloads = 0;
};

// The application's delegate as far as the app-wide overlays look at it: it keeps the window.
class WindowKeeper : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    // SetUp fills this in directly; the window stays alive through this pointer and through the
    // fixture's window member.
    std::shared_ptr<UIWindow> window_;
};

class BaseScreenTest : public ManualClockTest {
protected:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        // The shared application is reset before anything is built, so state left by an earlier
        // test cannot leak in.
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        root = std::make_shared<CountingScreen>();
        root->setViewTitle("柯维尔");
        // The root screen has nothing to go back to, so its left button is hidden.
        root->setIsHideNavigationLeftButton(true);
        navigation = std::make_shared<UINavigationController>(root);
        auto keeper = std::make_shared<WindowKeeper>();
        keeper->window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        keeper->window_->setRootViewController(navigation);
        keeper->window_->makeKeyAndVisible();
        window = keeper->window_;
        UIApplication::sharedApplication().setDelegate(keeper);
        // Running the loop here lets the window and the root screen finish loading before the test
        // starts.
        RunLoop::main().runUntilIdle();
    }

    void TearDown() override
    {
        ManualClockTest::TearDown();
        UIApplication::sharedApplication().reset();
    }

    // The default argument makes a fresh screen on each call; it is pushed without animation and
    // the loop drained, so its view is in place when this returns.
    std::shared_ptr<CountingScreen> push(std::shared_ptr<CountingScreen> screen = std::make_shared<CountingScreen>())
    {
        navigation->pushViewController(screen, false);
        RunLoop::main().runUntilIdle();
        return screen;
    }

    // Only direct subviews are scanned, in their order, so overlays nested deeper in the view tree
    // are not counted.
    static std::vector<ProgressOverlay*> overlaysIn(UIView& view)
    {
        std::vector<ProgressOverlay*> overlays;
        for (const auto& subview : view.subviews()) {
            if (auto* overlay = dynamic_cast<ProgressOverlay*>(subview.get()))
                overlays.push_back(overlay);
        }
        return overlays;
    }

    static void advance(double seconds)
    {
        // The manual clock moves first, then the loop runs whatever timers became due by the new
        // time.
        Clock::advance(seconds);
        RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<CountingScreen> root;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
};
