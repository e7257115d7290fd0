// SPDX-License-Identifier: GPL-3.0-or-later
// The wait between checks runs on the boot clock: with the boot and the wall
// clock moved away from the monotonic clock (ShiftedClocks.h), a suspend of
// the machine counts as time waited, and a wall clock set forward neither
// ends a wait nor shortens it.
#include "check/StepWaiter.h"
#include "tests/support/EventWait.h"
#include "tests/support/ShiftedClocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TimePoint = StepClock::TimePoint;

// The program's clock, counting the waits it enters, so a test knows that a
// sleep went round its loop and waits again.
class CountingClock final : public StepClock {
public:
    TimePoint Now() override { return FClock.Now(); }
    void SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &wake, TimePoint deadline) override
    {
        ++FWaits;
        FClock.SleepUntil(lock, wake, deadline);
    }

    BootStepClock FClock;
    std::atomic<int> FWaits{0};
};

class ShiftedClockTest : public ::testing::Test {
protected:
    void TearDown() override { shiftedclocks::Reset(); }

    // How far the program's clock is ahead of the monotonic clock.
    static std::chrono::nanoseconds AheadOfMonotonic()
    {
        return BootStepClock().Now().time_since_epoch() - std::chrono::steady_clock::now().time_since_epoch();
    }
};

// A suspend moves the program's clock on by the time asleep; a setting of
// the wall clock does not move it. (The clocks are read one after the other,
// so their difference wobbles by the moment between the reads: each move is
// told from none by half an hour.)
TEST_F(ShiftedClockTest, TheProgramsClockRunsOnAsleepAndIgnoresTheWallClock)
{
    constexpr std::chrono::nanoseconds kTold = 30min;
    const std::chrono::nanoseconds before = AheadOfMonotonic();
    shiftedclocks::ShiftBootClock(1h);
    shiftedclocks::ShiftWallClock(1h);
    const std::chrono::nanoseconds asleep = AheadOfMonotonic();
    EXPECT_GT(asleep - before, 1h - kTold);
    EXPECT_LT(asleep - before, 1h + kTold);

    for (const std::chrono::hours set : {5h, -10h}) {
        shiftedclocks::ShiftWallClock(set);
        const std::chrono::nanoseconds moved = AheadOfMonotonic() - asleep;
        EXPECT_LT(moved, kTold) << "the wall clock set by " << set.count() << " h";
        EXPECT_GT(moved, -kTold) << "the wall clock set by " << set.count() << " h";
    }
}

// A step of an hour; the sleeper's loop is sent round (as after a resume,
// or a return for no reason) each time the clocks moved. Moving the wall
// clock forward ends nothing; half an hour asleep leaves the rest to wait;
// the whole hour asleep ends the step.
TEST_F(ShiftedClockTest, TimeAsleepEndsTheStepAndAWallClockSetForwardDoesNot)
{
    auto clock = std::make_shared<CountingClock>();
    TimedStepWaiter waiter(1h, clock);
    waiter.Start();
    std::atomic<bool> returned{false};
    std::atomic<uint32_t> slept{0};
    std::thread sleeper([&] {
        slept = waiter.Sleep(1);
        returned = true;
    });
    ASSERT_TRUE(PollUntil([&] { return clock->FWaits >= 1; }));

    // Each round: the clocks move, the loop goes round, and either it waits
    // again (entered a new wait, not returned) or the sleep ends.
    const auto goRound = [&] {
        const int waits = clock->FWaits;
        waiter.Retime();
        return PollUntil([&] { return returned || clock->FWaits > waits; });
    };

    shiftedclocks::ShiftWallClock(2h);
    EXPECT_TRUE(goRound());
    EXPECT_FALSE(returned) << "a wall clock set forward ended the step";

    shiftedclocks::ShiftBootClock(30min);
    shiftedclocks::ShiftWallClock(30min);
    EXPECT_TRUE(goRound());
    EXPECT_FALSE(returned) << "half the step asleep ended it";

    shiftedclocks::ShiftBootClock(31min);
    shiftedclocks::ShiftWallClock(31min);
    EXPECT_TRUE(goRound());
    EXPECT_TRUE(PollUntil([&] { return returned.load(); })) << "the step's time asleep did not end it";

    waiter.Cancel();
    sleeper.join();
    EXPECT_EQ(slept, 1u);
}

}  // namespace
