// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/check/CheckTestSupport.h"
#include "tests/support/JumpStepClock.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Jump {
    std::chrono::minutes asleep;  // the machine sleeps this long during the wait
    bool checks;                  // and the wait ends (a check begins) after it
};

struct BootClockCase {
    const char *name;
    std::vector<Jump> jumps;
};

void PrintTo(const BootClockCase &param, std::ostream *out)
{
    *out << param.name;
}

// Real one-second steps on a boot clock whose time the test jumps as a sleep
// of the machine would; the interval is 10 minutes (Info()).
class BootClockWaitTest : public CheckTest, public ::testing::WithParamInterface<BootClockCase> {
protected:
    std::shared_ptr<JumpStepClock> FClock = std::make_shared<JumpStepClock>();
};

// Time asleep counts as waited: a sleep past the interval ends the wait at
// once; a shorter one leaves the rest, to the same deadline.
TEST_P(BootClockWaitTest, TimeAsleepCountsAsWaited)
{
    Start(Info(), 1, MailThreadOptions{std::make_shared<TimedStepWaiter>(1s, FClock)});
    ASSERT_TRUE(WaitUntil([&] { return !FClock->Waits().empty(); }));
    const StepClock::TimePoint deadline = FClock->Waits().front().deadline;
    ASSERT_EQ(FServer.ConnectionCount(), 1u);
    for (const Jump &jump : GetParam().jumps) {
        FClock->Jump(jump.asleep);
        const StepClock::TimePoint after = FClock->Now();
        if (jump.checks) {
            EXPECT_TRUE(WaitUntil([&] { return FServer.ConnectionCount() == 2; }));
            EXPECT_FALSE(FClock->WaitedSince(after, deadline));
        } else {
            // Seen the jump, still waiting for the same end.
            EXPECT_TRUE(WaitUntil([&] { return FClock->WaitedSince(after, deadline); }));
            EXPECT_EQ(FServer.ConnectionCount(), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sleeps, BootClockWaitTest,
    ::testing::Values(BootClockCase{"LongerThanTheInterval", {{11min, true}}},
                      BootClockCase{"ShorterLeavesTheRest", {{9min, false}, {2min, true}}},
                      BootClockCase{"TwoShortOnesAddUp", {{4min, false}, {4min, false}, {3min, true}}}),
    [](const ::testing::TestParamInfo<BootClockCase> &param) { return std::string(param.param.name); });

}  // namespace
