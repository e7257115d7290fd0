// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/check/CheckTestSupport.h"

#include <cstdint>
#include <string>

namespace {

// Interval 10 minutes (Info()); the hold comes while the thread waits after
// its first check.

enum class Ends { Interval, CheckNow };

struct HoldCase {
    const char *name;
    Ends ends;          // what ends the wait while the thread is held
    uint64_t granted;   // steps that take it there
};

void PrintTo(const HoldCase &param, std::ostream *out)
{
    *out << param.name;
}

class HoldTest : public CheckTest, public ::testing::WithParamInterface<HoldCase> {};

// A held thread starts no check, whatever ends its wait; released, it checks
// at the end of the running step, once.
TEST_P(HoldTest, NoCheckWhileHeldAndOneOnRelease)
{
    const HoldCase &hold = GetParam();
    MailThread *thread = Start(Info());
    ASSERT_TRUE(WaitParkedAt(0));
    thread->HoldChecks();
    if (hold.ends == Ends::CheckNow)
        thread->CheckNow();
    EXPECT_EQ(GrantSteps(hold.granted), After::Parked);
    // Many more steps change nothing while held.
    EXPECT_EQ(GrantSteps(3600), After::Parked);
    EXPECT_EQ(FServer.ConnectionCount(), 1u);
    EXPECT_TRUE(thread->CheckDue());

    thread->ReleaseChecks();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    EXPECT_TRUE(FServer.WaitForConnections(2, kLimit));
    ASSERT_TRUE(WaitParkedAt(hold.granted + 3600 + 1));
    EXPECT_FALSE(thread->CheckDue());
    EXPECT_EQ(FServer.ConnectionCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, HoldTest,
    ::testing::Values(HoldCase{"IntervalRunsOut", Ends::Interval, 600},
                      HoldCase{"CheckNowAsked", Ends::CheckNow, 1}),
    [](const ::testing::TestParamInfo<HoldCase> &param) { return std::string(param.param.name); });

// Held and released before the interval ran out: the wait goes on to its end.
TEST_F(CheckTest, AReleaseBeforeTheIntervalEndsLeavesTheWaitAsItWas)
{
    MailThread *thread = Start(Info());
    ASSERT_TRUE(WaitParkedAt(0));
    thread->HoldChecks();
    EXPECT_EQ(GrantSteps(100), After::Parked);
    EXPECT_FALSE(thread->CheckDue());
    thread->ReleaseChecks();
    EXPECT_EQ(GrantSteps(499), After::Parked);
    EXPECT_EQ(FServer.ConnectionCount(), 1u);
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    EXPECT_TRUE(FServer.WaitForConnections(2, kLimit));
    // One sleep of the whole interval, as without the hold.
    EXPECT_EQ(FSteps->Sleeps().front(), 600u);
}

// A hold that comes during a check lets it finish; the wait after it starts
// no check until the release.
TEST_F(CheckTest, AHoldDuringACheckLetsItFinish)
{
    MailThread *thread = Start(Info());
    ASSERT_TRUE(FServer.WaitForConnections(1, kLimit));
    thread->HoldChecks();
    ASSERT_TRUE(WaitParkedAt(0));
    EXPECT_EQ(FSink.RowsWithStatus(statustext::Checked()), 1u);
    EXPECT_EQ(GrantSteps(600), After::Parked);
    EXPECT_TRUE(thread->CheckDue());
    thread->ReleaseChecks();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
}

}  // namespace
