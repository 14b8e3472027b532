/*
 * Shared fixtures for the headless UI tests. RecordingController appends "name.event" strings to a
 * log it shares with the UiTest fixture, so a test can read back the exact order in which several
 * controllers got their appearance calls. Before each test, UiTest resets the application,
 * keyboard and menu singletons, sizes the main screen to 375 x 667 and builds a window of that
 * size. show() installs a root and clears the log; takeLog() then hands over whatever was logged
 * after that.
 */
#pragma once

// Helpers of the headless UI tests: a controller that logs its life cycle, and a fixture with a fresh
// application and a key window.

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIMenuController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using EventLog = std::vector<std::string>;

// GoogleTest finds these PrintTo overloads, so a failed comparison of rects or points prints
// readable values.
inline void PrintTo(const CGRect& rect, std::ostream* out)
{
    *out << NSStringFromCGRect(rect);
}

inline void PrintTo(const CGPoint& point, std::ostream* out)
{
    *out << NSStringFromCGPoint(point);
}

class RecordingController : public UIViewController {
public:
    // Every instance given the same log writes into one ordered list, so calls to different
    // controllers can be compared in sequence.
    RecordingController(std::string name, std::shared_ptr<EventLog> log) : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { log_->push_back(name_ + ".viewDidLoad"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".viewWillAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".viewDidAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".viewWillDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".viewDidDisappear"); }

private:
    std::string name_;
    std::shared_ptr<EventLog> log_;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These singletons outlive each test, so they are reset first to keep one test's state out
        // of the next.
        UIApplication::sharedApplication().reset();
        UIKeyboard::shared().reset();
        UIMenuController::sharedMenuController().reset();
        // The window is created from these bounds, so they must be set before it is made.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    }
    void TearDown() override { UIApplication::sharedApplication().reset(); }

    std::shared_ptr<RecordingController> controller(const std::string& name)
    {
        // Each controller made here writes to the fixture's own log.
        return std::make_shared<RecordingController>(name, log);
    }
    // Shows `root` in the key window and forgets what that logged.
    void show(std::shared_ptr<UIViewController> root)
    {
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        log->clear();
    }
    // The log so far, emptied.
    EventLog takeLog()
    {
        // The copy is taken before the clear, so the returned events survive it.
        EventLog taken = *log;
        log->clear();
        return taken;
    }

    // Shared, not owned outright, because every RecordingController holds it too.
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    std::shared_ptr<UIWindow> window;
};
