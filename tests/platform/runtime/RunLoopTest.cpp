/*
 * Tests the main queue, RunLoop spinning, running and quitting, delayed work, Timer, serial
 * DispatchQueue and Semaphore. RunLoop::main() and its queues persist across tests in one process,
 * so each test drains or discards what it leaves, using runUntilIdle and discardDelayedWork. In
 * the ManualClockTest-based groups, time moves only through Clock::advance or Clock::setManual.
 * runUntilIdle then runs only the delayed work that has come due, which makes each timing exact.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// ---- Posting to the main queue ----

TEST(MainQueueThread, PostsFromManyThreadsRunOnTheMainThreadInEachThreadsOrder)
{
    // seen, offMain and total are written only by posted tasks, which run on the main thread, so
    // they need no atomics.
    constexpr int kThreads = 8;
    constexpr int kPostsPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
    int offMain = 0;
    int total = 0;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            EXPECT_FALSE(isMainThread());
            for (int i = 0; i < kPostsPerThread; ++i) {
                // Per-thread FIFO order is checked; how posts from different threads interleave is
                // not.
                MainQueue::post([&, t, i] {
                    offMain += !isMainThread();
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    EXPECT_TRUE(isMainThread());
    // spinUntil runs main-queue work until all 1600 tasks (8 × 200) have run. Joining afterwards
    // is fine, since the threads only post.
    EXPECT_TRUE(spinUntil([&] { return total == kThreads * kPostsPerThread; }));
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(offMain, 0);
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), size_t(kPostsPerThread));
        for (int i = 0; i < kPostsPerThread; ++i)
            ASSERT_EQ(order[i], i);
    }
}

TEST(MainQueue, RunUntilIdleRunsWorkPostedByWorkButNotFutureWork)
{
    std::string trace;
    // An hour away, this never comes due here. runUntilIdle must not wait for it; it stays as the
    // one pending delayed item and is then discarded so it cannot leak into later tests.
    MainQueue::postAfter(3600, [&] { trace += "late "; });
    // a and b are queued first. a queues c and a zero-delay d; c queues e when it runs, after d.
    // The expected trace therefore shows that postAfter(0) is due at once and that runUntilIdle
    // keeps going through work posted by work.
    MainQueue::post([&] {
        trace += "a ";
        MainQueue::post([&] {
            trace += "c ";
            MainQueue::post([&] { trace += "e "; });
        });
        MainQueue::postAfter(0, [&] { trace += "d "; });
    });
    MainQueue::post([&] { trace += "b "; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(trace, "a b c d e ");
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 1u);
    RunLoop::main().discardDelayedWork();
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 0u);
}

TEST(MainQueue, ThrowingTasksAreReportedAndTheLoopGoesOn)
{
    int ran = 0;
    // A thrown non-exception value (42) must also be caught; only the std::runtime_error message
    // is checked in stderr.
    MainQueue::post([] { throw std::runtime_error("broken task"); });
    MainQueue::post([] { throw 42; });
    MainQueue::post([&] { ++ran; });
    testing::internal::CaptureStderr();
    RunLoop::main().runUntilIdle();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 1);
    EXPECT_NE(errors.find("broken task"), std::string::npos) << errors;
}

// Work still queued when the process exits is neither run nor destroyed among the statics that
// its captures may need.
TEST(RunLoopDeathTest, WorkLeftAtExitIsNeitherRunNorDestroyed)
{
    // In the threadsafe style the child runs the binary afresh. Any run task exits with 4, 5 or 6,
    // and any destruction of a capture exits with 3 through Tripwire. Once wire is reset the
    // captures are its only owners, so only exit code 0 shows that the work was neither run nor
    // destroyed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Tripwire {
        ~Tripwire() { std::_Exit(3); }
    };
    EXPECT_EXIT(
        {
            auto wire = std::make_shared<Tripwire>();
            MainQueue::post([wire] { std::_Exit(4); });
            MainQueue::postAfter(1, [wire] { std::_Exit(5); });
            auto timer = Timer::scheduled(1, true, [wire] { std::_Exit(6); });
            static auto keptTimer = timer;  // destroyed during exit, after the loop would have been
            wire.reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- Spinning ----

TEST(RunLoop, SpinUntilStopsAsSoonAsTheConditionHolds)
{
    // The condition is checked after each task, so the spin stops after first. runUntilIdle then
    // drains second, leaving the queue empty for later tests.
    bool first = false;
    bool second = false;
    MainQueue::post([&] { first = true; });
    MainQueue::post([&] { second = true; });
    EXPECT_TRUE(spinUntil([&] { return first; }));
    EXPECT_FALSE(second) << "the condition is checked after each task";
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(second);
}

TEST(RunLoop, SpinUntilTimesOutWithFalse)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(spinUntil([] { return false; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_FALSE(spinUntil([] { return false; }, 0ms));
}

// Work that posts more work never leaves the loop idle; the deadline must still end the spin.
TEST(RunLoop, SpinUntilTimesOutWhileWorkKeepsComing)
{
    // again reposts itself while keepGoing holds, so the loop is never idle. Clearing the flag
    // lets the last queued copy end the chain, and runUntilIdle drains it.
    auto keepGoing = std::make_shared<bool>(true);
    std::function<void()> again;
    again = [keepGoing, &again] {
        if (*keepGoing)
            MainQueue::post(again);
    };
    MainQueue::post(again);
    EXPECT_FALSE(spinUntil([] { return false; }, 30ms));
    *keepGoing = false;
    RunLoop::main().runUntilIdle();
}

TEST(RunLoopThread, SpinUntilSeesConditionsChangedByOtherThreads)
{
    std::atomic<bool> done{false};
    std::thread worker([&] { done = true; });
    EXPECT_TRUE(spinUntil([&] { return done.load(); }));
    worker.join();
}

TEST(RunLoopThread, QuitFromAnotherThreadEndsRun)
{
    // quit may be handled before the posted task runs; runUntilIdle afterwards makes sure it has
    // run before ranOnMain is read.
    bool ranOnMain = false;
    std::thread worker([&] {
        MainQueue::post([&] { ranOnMain = isMainThread(); });
        RunLoop::main().quit();
    });
    RunLoop::main().run();
    worker.join();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(ranOnMain);
}

TEST(RunLoop, SystemClockDelayedWorkRunsAfterPostedWork)
{
    std::string trace;
    // Although posted first, the 20 ms delayed task runs after the plain post. The condition of
    // more than 8 characters waits past "posted " (7) until both have run.
    MainQueue::postAfter(0.02, [&] { trace += "delayed "; });
    MainQueue::post([&] { trace += "posted "; });
    EXPECT_TRUE(spinUntil([&] { return trace.size() > 8; }));
    EXPECT_EQ(trace, "posted delayed ");
}

// ---- Delayed work on a manual clock ----

using ManualDelayTest = ManualClockTest;

// Tasks due at the same time run in posting order (a5 before c5), and a negative delay runs at
// once. Advancing 1.999 leaves b2 waiting; the extra 0.001 reaches exactly 2, which counts as due;
// 3 more reaches 5.
TEST_F(ManualDelayTest, DelayedWorkRunsExactlyWhenTheClockPassesItsTime)
{
    std::string trace;
    MainQueue::postAfter(5, [&] { trace += "a5 "; });
    MainQueue::postAfter(2, [&] { trace += "b2 "; });
    MainQueue::postAfter(5, [&] { trace += "c5 "; });
    MainQueue::postAfter(-1, [&] { trace += "now "; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(trace, "now ");
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 3u);

    Clock::advance(1.999);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(trace, "now ");
    Clock::advance(0.001);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(trace, "now b2 ");
    Clock::advance(3);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(trace, "now b2 a5 c5 ");
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 0u);
}

TEST_F(ManualDelayTest, SpinUntilDoesNotRunDelayedWorkOnAStoppedClock)
{
    // 20 ms of real time cannot bring due work on a stopped clock. Setting the clock one second
    // past the start makes it due.
    bool ran = false;
    MainQueue::postAfter(1, [&] { ran = true; });
    EXPECT_FALSE(spinUntil([&] { return ran; }, 20ms));
    Clock::setManual(kStartTime + 1);
    EXPECT_TRUE(spinUntil([&] { return ran; }));
}

TEST_F(ManualDelayTest, AdvancingTheClockFromAnotherThreadWakesRun)
{
    bool ran = false;
    Semaphore done;
    // The delayed task records, signals and ends run() itself. started proves the loop is running
    // before the worker advances the clock.
    MainQueue::postAfter(10, [&] {
        ran = true;
        done.signal();
        RunLoop::main().quit();
    });
    Semaphore started;
    MainQueue::post([&] { started.signal(); });
    std::thread worker([&] {
        ASSERT_TRUE(started.wait(10s));
        Clock::advance(10);
        // Should the wake-up be lost, end run() anyway so that the test fails instead of hanging.
        if (!done.wait(10s))
            RunLoop::main().quit();
    });
    // run() sleeps without polling: only the clock's wake-up gets the delayed task going.
    RunLoop::main().run();
    worker.join();
    EXPECT_TRUE(ran);
}

TEST_F(ManualDelayTest, DiscardedWorkNeverRuns)
{
    // discardDelayedWork also invalidates scheduled timers, so advancing past both due times runs
    // nothing.
    bool ran = false;
    MainQueue::postAfter(1, [&] { ran = true; });
    auto timer = Timer::scheduled(1, true, [&] { ran = true; });
    RunLoop::main().discardDelayedWork();
    EXPECT_FALSE(timer->isValid());
    Clock::advance(5);
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(ran);
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 0u);
}

// ---- Timers ----

using TimerTest = ManualClockTest;

TEST_F(TimerTest, RepeatingTimerKeepsItsScheduleAndSkipsMissedFirings)
{
    int fired = 0;
    // From the start: +1 nothing; +2 first firing; +3.5 nothing; +4 second firing. At +11, +6, +8
    // and +10 were all due, yet it fires once, and the next firing is +12, not +13.
    auto timer = Timer::scheduled(2, true, [&] { ++fired; });
    EXPECT_EQ(timer->interval(), 2);
    const struct {
        double advance;
        int fired;
    } steps[] = {
        {1, 0}, {1, 1}, {1.5, 1}, {0.5, 2}, {7, 3},  // at +11: +6, +8 and +10 were due, it fires once
        {0.999, 3}, {0.001, 4},                       // still on the even schedule: +12
    };
    for (const auto& step : steps) {
        Clock::advance(step.advance);
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(fired, step.fired) << "at +" << Clock::now() - kStartTime;
    }
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 1u);
}

TEST_F(TimerTest, OneShotTimerFiresOnceAndBecomesInvalid)
{
    int fired = 0;
    // Due at +3: nothing at +2.5, one firing at +12.5, then invalid and no longer pending.
    auto timer = Timer::scheduled(3, false, [&] { ++fired; });
    Clock::advance(2.5);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(fired, 0);
    Clock::advance(10);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 0u);
}

TEST_F(TimerTest, StoppedTimersNeverFireAgain)
{
    // Each way of stopping a repeating timer, on its second firing or from outside.
    enum class Stop { InvalidateInside, DestroyInside, InvalidateOutside, DestroyOutside };
    // Firings come at +1 and +2; the stop takes effect on the second. The further 5 seconds then
    // prove there are no more firings and nothing left queued. Resetting timer inside drops the
    // last outside reference while its own task is running.
    for (Stop stop : {Stop::InvalidateInside, Stop::DestroyInside, Stop::InvalidateOutside, Stop::DestroyOutside}) {
        int fired = 0;
        std::shared_ptr<Timer> timer;
        timer = Timer::scheduled(1, true, [&] {
            if (++fired < 2)
                return;
            if (stop == Stop::InvalidateInside)
                timer->invalidate();
            if (stop == Stop::DestroyInside)
                timer.reset();
        });
        for (int i = 0; i < 2; ++i) {
            Clock::advance(1);
            RunLoop::main().runUntilIdle();
        }
        if (stop == Stop::InvalidateOutside)
            timer->invalidate();
        if (stop == Stop::DestroyOutside)
            timer.reset();
        Clock::advance(5);
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(fired, 2) << int(stop);
        EXPECT_TRUE(!timer || !timer->isValid()) << int(stop);
        EXPECT_EQ(RunLoop::main().pendingDelayedCount(), 0u) << int(stop);
    }
}

TEST_F(TimerTest, InvalidatingReleasesWhatTheTaskHolds)
{
    // The count of 2 is the local plus the copy in the timer's task; 1 after invalidate shows that
    // invalidate released the task.
    auto captured = std::make_shared<int>(0);
    auto timer = Timer::scheduled(1, true, [captured] { ++*captured; });
    EXPECT_EQ(captured.use_count(), 2);
    timer->invalidate();
    EXPECT_EQ(captured.use_count(), 1);
}

TEST_F(TimerTest, FireRunsOffSchedule)
{
    int repeatingFired = 0;
    int oneShotFired = 0;
    auto repeating = Timer::scheduled(2, true, [&] { ++repeatingFired; });
    auto oneShot = Timer::scheduled(2, false, [&] { ++oneShotFired; });

    // fire runs the task immediately and ends a one-shot timer. For the repeating timer it leaves
    // the +2 schedule unchanged, as the later check confirms.
    repeating->fire();
    oneShot->fire();
    EXPECT_EQ(repeatingFired, 1);
    EXPECT_EQ(oneShotFired, 1);
    EXPECT_TRUE(repeating->isValid());
    EXPECT_FALSE(oneShot->isValid());

    oneShot->fire();  // invalid: nothing
    Clock::advance(2);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(repeatingFired, 2) << "the schedule is unchanged by fire()";
    EXPECT_EQ(oneShotFired, 1);
}

TEST_F(TimerTest, ZeroIntervalRepeatingTimerDoesNotSpinForever)
{
    int fired = 0;
    // A zero interval is raised to a positive one. One firing over a whole second shows that
    // runUntilIdle returns instead of firing without end.
    auto timer = Timer::scheduled(0, true, [&] { ++fired; });
    EXPECT_GT(timer->interval(), 0);
    Clock::advance(1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, ThrowingTimerKeepsFiring)
{
    int fired = 0;
    // Each firing throws, yet the timer fires at both +1 and +2; stderr is captured only to keep
    // the reports out of the output.
    auto timer = Timer::scheduled(1, true, [&] {
        ++fired;
        throw std::runtime_error("timer task failed");
    });
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        Clock::advance(1);
        RunLoop::main().runUntilIdle();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fired, 2);
}

// ---- Serial queues ----

TEST(DispatchQueueThread, RunsTasksInOrderOnItsOwnThread)
{
    // isCurrent is false here because the check runs on the main thread, not the queue's.
    DispatchQueue queue("com.corvel.test");
    EXPECT_EQ(queue.label(), "com.corvel.test");
    EXPECT_FALSE(queue.isCurrent());

    std::vector<int> order;  // touched on the queue only
    std::atomic<int> offQueue{0};
    for (int i = 0; i < 500; ++i) {
        // offQueue counts any task run away from the queue's thread or on the main thread; order
        // is written only on the queue.
        queue.async([&, i] {
            offQueue += !queue.isCurrent() || isMainThread();
            order.push_back(i);
        });
    }
    std::vector<int> seen;
    // Being serial, the outer sync waits for all 500 earlier tasks. The inner sync is issued from
    // the queue's thread, so it must run inline or it would deadlock.
    queue.sync([&] {
        // sync from the queue's own thread runs at once instead of waiting for itself
        queue.sync([&] { seen = order; });
    });
    EXPECT_EQ(offQueue, 0);
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(seen[i], i);
}

TEST(DispatchQueueThread, DestructionFinishesPostedWork)
{
    std::atomic<int> ran{0};
    testing::internal::CaptureStderr();
    {
        // Leaving the scope destroys the queue, which must run all 100 tasks first, including
        // those after the 50th throws.
        DispatchQueue queue("drain");
        for (int i = 0; i < 100; ++i) {
            queue.async([&] {
                ++ran;
                if (ran == 50)
                    throw std::runtime_error("a failing task does not stop the queue");
            });
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 100);
}

TEST(DispatchQueueThread, QueueDestroyedByItsOwnTaskFinishesAlone)
{
    Semaphore released;
    Semaphore finished;
    // After reset, keepAlive is the queue's last owner. When the first task ends on the queue's
    // thread, that capture destroys the queue there, and the second task must still run without a
    // deadlock.
    auto queue = std::make_shared<DispatchQueue>("self-owned");
    queue->async([&released, keepAlive = queue] { ASSERT_TRUE(released.wait(10s)); });
    queue->async([&finished] { finished.signal(); });
    queue.reset();
    released.signal();  // the first task now drops the last reference on the queue's own thread
    EXPECT_TRUE(finished.wait(10s));
}

TEST(DispatchQueueThread, GlobalQueueRunsOffTheMainThread)
{
    EXPECT_EQ(&DispatchQueue::global(), &DispatchQueue::global());
    std::atomic<bool> onGlobal{false};
    bool posted = false;
    // onGlobal is atomic because it is written on the global queue's thread. The post back to main
    // gives spinUntil something to wait for.
    DispatchQueue::global().async([&] {
        onGlobal = DispatchQueue::global().isCurrent() && !isMainThread();
        MainQueue::post([&] { posted = true; });
    });
    EXPECT_TRUE(spinUntil([&] { return posted; }));
    EXPECT_TRUE(onGlobal);
}

// ---- Semaphores ----

TEST(SemaphoreThread, CountsSignalsAcrossThreads)
{
    // A count of 2 allows two immediate waits and refuses a third. A negative timeout behaves like
    // zero, and a 20 ms timeout blocks for at least 20 ms before failing.
    Semaphore initial(2);
    EXPECT_TRUE(initial.wait(0ms));
    EXPECT_TRUE(initial.wait(0ms));
    EXPECT_FALSE(initial.wait(0ms));
    EXPECT_FALSE(initial.wait(-5ms));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(initial.wait(20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

    // Ping-pong: each side waits for the other's signal.
    Semaphore ping;
    Semaphore pong;
    int rounds = 0;
    // Each side waits for the other's signal. The 10 s limits make a lost signal end the test
    // rather than hang it.
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) {
            if (!ping.wait(10s))
                return;
            ++rounds;
            pong.signal();
        }
    });
    for (int i = 0; i < 100; ++i) {
        ping.signal();
        ASSERT_TRUE(pong.wait(10s));
    }
    other.join();
    EXPECT_EQ(rounds, 100);

    // Many signals before any wait are all counted.
    Semaphore many;
    // Signals sent before any wait are all counted; after 1000 waits the zero-timeout wait fails
    // because the count is back to 0.
    std::thread signaller([&] {
        for (int i = 0; i < 1000; ++i)
            many.signal();
    });
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(many.wait());
    signaller.join();
    EXPECT_FALSE(many.wait(0ms));
}

}  // namespace
