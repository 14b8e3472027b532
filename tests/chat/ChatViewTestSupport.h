#pragma once

// A fixture for the chat's views: a fresh application whose delegate keeps a key window showing one
// screen, a 375 × 667 main screen, the keyboard put back and a clock that stands still.

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/SimulatedUser.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The chat screen's end of the router events: it records every event that reaches it.
class RouterEventScreen : public UIViewController {
public:
    void routerEventWithName(const std::string& name, const Value& userInfo) override
    {
        events.emplace_back(name, userInfo);
    }
    std::vector<std::pair<std::string, Value>> events;
};

class ChatViewTest : public ::testing::Test {
protected:
    class WindowDelegate : public UIApplicationDelegate {
    public:
        std::shared_ptr<UIWindow> window() const override { return window_; }
        std::shared_ptr<UIWindow> window_;
    };

    void SetUp() override
    {
        UIApplication::sharedApplication().reset();
        UIKeyboard::shared().reset();
        Clock::setManual(1'797'037'200);
        setScreenHeight(667);
    }

    void TearDown() override
    {
        RunLoop::main().runUntilIdle();
        RunLoop::main().discardDelayedWork();
        Clock::setSystem();
        UIKeyboard::shared().reset();
        UIApplication::sharedApplication().reset();
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
    }

    // A new window of the screen's size with `screen` at its root, kept by the application's delegate.
    void setScreenHeight(double height)
    {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, height));
        auto delegate = std::make_shared<WindowDelegate>();
        delegate->window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        delegate->window_->setRootViewController(screen);
        delegate->window_->makeKeyAndVisible();
        UIApplication::sharedApplication().setDelegate(delegate);
        window = delegate->window_;
    }

    std::shared_ptr<RouterEventScreen> screen = std::make_shared<RouterEventScreen>();
    std::shared_ptr<UIWindow> window;
    SimulatedUser user;
};
