#pragma once

// Helpers for tests that run the main loop or take over the platform clock.

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

// Runs the main loop until `condition` holds or `timeout` of real time passes; returns whether it holds.
inline bool spinUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    return RunLoop::main().spinUntil(condition, timeout);
}

// A test whose clock stands still at 2026-12-12 09:00:00 in Asia/Shanghai (01:00:00 UTC), the
// platform's time zone set to match, until the test sets or advances it. TearDown runs the work that
// is posted, drops delayed work and timers that have not come due, and gives back the system clock,
// UTC and zh_CN, so that nothing of one test reaches the next.
class ManualClockTest : public ::testing::Test {
protected:
    static constexpr double kStartTime = 1797037200;

    void SetUp() override
    {
        ASSERT_TRUE(Clock::setTimeZone("Asia/Shanghai"));
        Clock::setManual(kStartTime);
    }

    void TearDown() override
    {
        RunLoop::main().runUntilIdle();
        RunLoop::main().discardDelayedWork();
        Clock::setSystem();
        Clock::setTimeZone("UTC");
        Clock::setLocale("zh_CN");
    }
};
