// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/StepWaiter.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TimePoint = StepClock::TimePoint;

// Time that passes only when the waiter sleeps: each sleep's deadline is
// recorded, and time jumps to it, unless something is scripted to happen
// during that sleep instead (run with the lock released, as a real wait
// releases it; the sleep then returns as a notified wait does).
class ScriptedClock final : public StepClock {
public:
    TimePoint Now() override { return FNow; }

    void SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &, TimePoint deadline) override
    {
        FDeadlines.push_back(deadline);
        if (FDuringSleep.empty()) {
            FNow = std::max(FNow, deadline);
            return;
        }
        const std::function<void()> happening = FDuringSleep.front();
        FDuringSleep.pop_front();
        lock.unlock();
        happening();
        lock.lock();
    }

    TimePoint FNow = TimePoint{} + 24h;
    std::vector<TimePoint> FDeadlines;
    std::deque<std::function<void()>> FDuringSleep;
};

class TimedStepWaiterTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedClock> FClock = std::make_shared<ScriptedClock>();
    TimedStepWaiter FWaiter{1s, FClock};
    const TimePoint FStart = FClock->FNow;

    using Deadlines = std::vector<TimePoint>;
    TimePoint At(std::chrono::milliseconds sinceStart) const { return FStart + sinceStart; }
};

// Ten minutes of one-second steps are one sleep, to the last step's end.
TEST_F(TimedStepWaiterTest, ManyStepsAreOneSleepToTheirLastBoundary)
{
    FWaiter.Start();
    EXPECT_EQ(FWaiter.Sleep(600), 600u);
    EXPECT_EQ(FClock->FDeadlines, Deadlines{At(600s)});
}

// Asked for no steps, the sleep still lasts to the end of a step.
TEST_F(TimedStepWaiterTest, ASleepOfNoStepsLastsOneStep)
{
    FWaiter.Start();
    EXPECT_EQ(FWaiter.Sleep(0), 1u);
    EXPECT_EQ(FWaiter.Sleep(0), 1u);
    EXPECT_EQ(FClock->FDeadlines, (Deadlines{At(1s), At(2s)}));
    EXPECT_EQ(FClock->FNow, At(2s));
}

struct WakeCase {
    const char *name;
    std::chrono::milliseconds at;  // when the wake comes, since the start
    uint32_t ended;                // steps the sleep of 600 reports
};

void PrintTo(const WakeCase &param, std::ostream *out)
{
    *out << param.name;
}

class WakeDuringASleepTest : public TimedStepWaiterTest, public ::testing::WithParamInterface<WakeCase> {};

// A wake ends the sleep at the end of the step during which it came.
TEST_P(WakeDuringASleepTest, EndsTheSleepAtTheEndOfItsStep)
{
    FWaiter.Start();
    FClock->FDuringSleep.push_back([&] {
        FClock->FNow = At(GetParam().at);
        FWaiter.Wake();
    });
    EXPECT_EQ(FWaiter.Sleep(600), GetParam().ended);
    EXPECT_EQ(FClock->FDeadlines, (Deadlines{At(600s), At(GetParam().ended * 1s)}));
    EXPECT_EQ(FClock->FNow, At(GetParam().ended * 1s));
}

INSTANTIATE_TEST_SUITE_P(
    Wakes, WakeDuringASleepTest,
    ::testing::Values(WakeCase{"InTheFirstStep", 400ms, 1},
                      WakeCase{"InTheFourthStep", 3400ms, 4},
                      // A step's end is the next step's beginning.
                      WakeCase{"OnABoundary", 3000ms, 4},
                      WakeCase{"InTheLastStep", 599999ms, 600}),
    [](const ::testing::TestParamInfo<WakeCase> &param) { return std::string(param.param.name); });

struct JumpCase {
    const char *name;
    std::chrono::milliseconds asleep;  // how long the machine slept, from 100 s into the sleep
    std::vector<std::chrono::milliseconds> deadlines;  // of the waits of a sleep of 600 steps
};

void PrintTo(const JumpCase &param, std::ostream *out)
{
    *out << param.name;
}

class SleepOfTheMachineTest : public TimedStepWaiterTest, public ::testing::WithParamInterface<JumpCase> {};

// The step clock runs on while the machine sleeps: a sleep that outlasts the
// steps left ends them all at once; a shorter one leaves the rest to sleep,
// to the same boundary.
TEST_P(SleepOfTheMachineTest, TimeAsleepCountsAsStepsEnded)
{
    FWaiter.Start();
    FClock->FDuringSleep.push_back([&] { FClock->FNow = At(100s + GetParam().asleep); });
    EXPECT_EQ(FWaiter.Sleep(600), 600u);
    Deadlines expected;
    for (const std::chrono::milliseconds deadline : GetParam().deadlines)
        expected.push_back(At(deadline));
    EXPECT_EQ(FClock->FDeadlines, expected);
    EXPECT_EQ(FClock->FNow, At(std::max<std::chrono::milliseconds>(600s, 100s + GetParam().asleep)));
}

INSTANTIATE_TEST_SUITE_P(
    Sleeps, SleepOfTheMachineTest,
    ::testing::Values(JumpCase{"LongerThanTheStepsLeft", 1h, {600s}},
                      JumpCase{"ExactlyTheStepsLeft", 500s, {600s}},
                      JumpCase{"ShorterThanTheStepsLeft", 200s, {600s, 600s}}),
    [](const ::testing::TestParamInfo<JumpCase> &param) { return std::string(param.param.name); });

// Steps count from the wait's start, not from each sleep: time spent between
// two sleeps is not added, and a sleep whose end has passed returns at once.
TEST_F(TimedStepWaiterTest, StepsCountFromTheStartOfTheWait)
{
    FWaiter.Start();
    EXPECT_EQ(FWaiter.Sleep(1), 1u);
    FClock->FNow += 300ms;
    EXPECT_EQ(FWaiter.Sleep(5), 5u);
    EXPECT_EQ(FClock->FDeadlines, (Deadlines{At(1s), At(6s)}));

    FClock->FNow = At(9500ms);
    EXPECT_EQ(FWaiter.Sleep(2), 2u);
    EXPECT_EQ(FClock->FDeadlines.size(), 2u);

    // A new wait counts from its own start.
    FWaiter.Start();
    EXPECT_EQ(FWaiter.Sleep(2), 2u);
    EXPECT_EQ(FClock->FDeadlines.back(), At(11500ms));
}

// A wake made while the thread was not asleep ends its next sleep after the
// first step; one cleared after its reason was seen does not.
TEST_F(TimedStepWaiterTest, AWakeBeforeTheSleepCountsUnlessCleared)
{
    FWaiter.Start();
    FWaiter.Wake();
    EXPECT_EQ(FWaiter.Sleep(600), 1u);
    // Used up by that sleep.
    EXPECT_EQ(FWaiter.Sleep(3), 3u);

    FWaiter.Wake();
    FWaiter.ClearWake();
    EXPECT_EQ(FWaiter.Sleep(5), 5u);
    EXPECT_EQ(FClock->FDeadlines, (Deadlines{At(1s), At(4s), At(9s)}));
}

// A wait on a condition variable may return for no reason: the sleep goes on.
TEST_F(TimedStepWaiterTest, AReturnForNoReasonSleepsOnToTheSameBoundary)
{
    FWaiter.Start();
    FClock->FDuringSleep.push_back([] {});
    EXPECT_EQ(FWaiter.Sleep(5), 5u);
    EXPECT_EQ(FClock->FDeadlines, (Deadlines{At(5s), At(5s)}));
}

TEST_F(TimedStepWaiterTest, CancelEndsTheSleepAndEveryLaterOne)
{
    FWaiter.Start();
    FClock->FDuringSleep.push_back([&] { FWaiter.Cancel(); });
    EXPECT_EQ(FWaiter.Sleep(600), 0u);
    EXPECT_EQ(FWaiter.Sleep(600), 0u);
    EXPECT_EQ(FClock->FDeadlines.size(), 1u);
}

// Steps of an hour, as many as a 32-bit count allows: the end lies past what
// the clock can hold, so the sleep is to the clock's last moment.
TEST(TimedStepWaiterLimitTest, AnEndPastTheClocksRangeIsItsLastMoment)
{
    auto clock = std::make_shared<ScriptedClock>();
    TimedStepWaiter waiter(1h, clock);
    waiter.Start();
    clock->FDuringSleep.push_back([&] { waiter.Cancel(); });
    EXPECT_EQ(waiter.Sleep(UINT32_MAX), 0u);
    EXPECT_EQ(clock->FDeadlines, std::vector<TimePoint>{TimePoint::max()});
}

// The program's clock is the boot clock, and its sleep lasts to its deadline
// at least (a wall-clock wait ends no sooner than the time it was computed for,
// unless the wall clock is set forward).
TEST(BootStepClockTest, ReadsTheBootClockAndSleepsToTheDeadline)
{
    BootStepClock clock;
    timespec before{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &before), 0);
    const StepClock::TimePoint now = clock.Now();
    timespec after{};
    ASSERT_EQ(clock_gettime(CLOCK_BOOTTIME, &after), 0);
    const auto since = [](const timespec &time) {
        return StepClock::TimePoint(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
    };
    EXPECT_LE(since(before), now);
    EXPECT_LE(now, since(after));

    // Ends, however often the condition variable returns for no reason.
    std::mutex lock;
    std::condition_variable never;
    std::unique_lock held(lock);
    const StepClock::TimePoint deadline = clock.Now() + 30ms;
    while (clock.Now() < deadline)
        clock.SleepUntil(held, never, deadline);
    // A deadline past the wall clock's range is no error: a cancel ends it.
    TimedStepWaiter waiter(1h, std::make_shared<BootStepClock>());
    waiter.Start();
    std::thread canceller([&] { waiter.Cancel(); });
    EXPECT_EQ(waiter.Sleep(UINT32_MAX), 0u);
    canceller.join();
}

// The boot clock, counting the waits it is asked for.
class CountingBootClock final : public StepClock {
public:
    TimePoint Now() override { return FClock.Now(); }
    void SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &wake, TimePoint deadline) override
    {
        FDeadlines.push_back(deadline);
        ++FWaits;
        FClock.SleepUntil(lock, wake, deadline);
    }

    BootStepClock FClock;
    std::vector<TimePoint> FDeadlines;  // written by the sleeper alone, read after it ends
    std::atomic<int> FWaits{0};
};

// After the wall clock was set, a sleep asks again for the same end, which
// the boot clock turns into a wall-clock moment anew; it does not end early.
TEST(BootStepClockTest, RetimeWaitsAgainForTheSameEnd)
{
    auto clock = std::make_shared<CountingBootClock>();
    TimedStepWaiter waiter(1h, clock);
    waiter.Start();
    uint32_t slept = 1;
    std::thread sleeper([&] { slept = waiter.Sleep(1); });
    ASSERT_TRUE(PollUntil([&] { return clock->FWaits >= 1; }));
    waiter.Retime();
    EXPECT_TRUE(PollUntil([&] { return clock->FWaits >= 2; }));
    waiter.Cancel();
    sleeper.join();
    EXPECT_EQ(slept, 0u);
    ASSERT_GE(clock->FDeadlines.size(), 2u);
    EXPECT_EQ(clock->FDeadlines[0], clock->FDeadlines[1]);
}

// The program's clock: a cancel from another thread ends a sleep of an hour.
TEST(SteadyStepWaiterTest, CancelFromAnotherThreadEndsTheSleep)
{
    TimedStepWaiter waiter(1h);
    waiter.Start();
    std::atomic<int> sleeps{0};
    std::thread sleeper([&] {
        if (waiter.Sleep(1) == 0)
            ++sleeps;
        if (waiter.Sleep(1) == 0)
            ++sleeps;
    });
    waiter.Cancel();
    EXPECT_TRUE(PollUntil([&] { return sleeps == 2; }));
    sleeper.join();
}

}  // namespace
