// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/check/CheckTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Interval 10 minutes (Info()) unless a test sets another.

using Sleeps = std::vector<uint32_t>;

// An idle thread sleeps once per wait, through all its steps, not once a step.
TEST_F(CheckTest, AnIdleWaitIsOneSleepOfTheWholeInterval)
{
    Start(Info());
    ASSERT_TRUE(WaitParkedAt(0));
    EXPECT_EQ(FSteps->Sleeps(), Sleeps{600});
    EXPECT_EQ(GrantSteps(599), After::Parked);
    EXPECT_EQ(FSteps->Sleeps(), Sleeps{600});
    EXPECT_EQ(FServer.ConnectionCount(), 1u);

    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    ASSERT_TRUE(WaitParkedAt(600));
    EXPECT_EQ(FSteps->Sleeps(), (Sleeps{600, 600}));
    EXPECT_EQ(FServer.ConnectionCount(), 2u);
}

// The request lands in the fourth step of a 600-step sleep: the sleep ends at
// that step's end, and the check begins there.
TEST_F(CheckTest, CheckNowDuringAWaitChecksAtTheEndOfTheStep)
{
    MailThread *thread = Start(Info());
    ASSERT_TRUE(WaitParkedAt(0));
    EXPECT_EQ(GrantSteps(3), After::Parked);
    EXPECT_EQ(FServer.ConnectionCount(), 1u);

    thread->CheckNow();
    EXPECT_TRUE(WaitParkedAt(3));
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    EXPECT_TRUE(FServer.WaitForConnections(2, kLimit));
    EXPECT_TRUE(WaitParkedAt(4));
    EXPECT_EQ(FSteps->Sleeps(), (Sleeps{600, 600}));
}

TEST_F(CheckTest, CheckNowDuringACheckGivesExactlyOneMoreCheck)
{
    MailThread *thread = Start(Info());
    // Connected, and no hand-over has run yet: the check is in progress.
    ASSERT_TRUE(FServer.WaitForConnections(1, kLimit));
    thread->CheckNow();
    ASSERT_TRUE(WaitParkedAt(0));

    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    ASSERT_TRUE(WaitParkedAt(1));
    EXPECT_EQ(FServer.ConnectionCount(), 2u);
    EXPECT_EQ(FSteps->Sleeps(), (Sleeps{1, 600}));

    EXPECT_EQ(GrantSteps(10), After::Parked);
    EXPECT_EQ(FServer.ConnectionCount(), 2u);
    EXPECT_EQ(FSink.RowsWithStatus(statustext::Checking()), 1u);
}

struct IntervalCase {
    const char *name;
    int32_t minutes;           // the interval applied after 7 minutes of a 10-minute wait
    int applications;          // how often it is applied within that step
    uint64_t stepsAfterChange; // steps granted after the change until the next check begins
    Sleeps sleeps;             // the sleeps of the wait
};

void PrintTo(const IntervalCase &param, std::ostream *out)
{
    *out << param.name;
}

class IntervalChangeTest : public CheckTest, public ::testing::WithParamInterface<IntervalCase> {};

// The change is made while the thread is in its 421st step; that step sees it.
// Shorter than the 421 s waited: the wait starts over there and lasts the
// whole new interval. Longer: the wait ends when the new interval is reached.
TEST_P(IntervalChangeTest, NextCheckComesByTheNewInterval)
{
    mailInfo info = Info();
    MailThread *thread = Start(info);
    ASSERT_TRUE(WaitParkedAt(0));
    ASSERT_EQ(GrantSteps(420), After::Parked);

    info.interval = GetParam().minutes * 60000;
    for (int i = 0; i < GetParam().applications; ++i)
        thread->ApplySettings(info, false);
    if (GetParam().stepsAfterChange > 1) {
        EXPECT_EQ(GrantSteps(GetParam().stepsAfterChange - 1), After::Parked);
    }
    EXPECT_EQ(FServer.ConnectionCount(), 1u);
    // Read while the thread sleeps its last step: the next wait adds sleeps of its own.
    EXPECT_EQ(FSteps->Sleeps(), GetParam().sleeps);
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    EXPECT_TRUE(FServer.WaitForConnections(2, kLimit));
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, IntervalChangeTest,
    ::testing::Values(IntervalCase{"FiveMinutesStartsOver", 5, 1, 1 + 300, {600, 300}},
                      IntervalCase{"ThreeMinutesStartsOver", 3, 1, 1 + 180, {600, 180}},
                      IntervalCase{"EightMinutesEndsAtEight", 8, 1, 60, {600, 59}},
                      IntervalCase{"SameIntervalGoesOn", 10, 1, 180, {600, 179}},
                      // The step compares with the interval before the last
                      // change only: applied twice, 5 minutes looks unchanged,
                      // and 7 minutes waited are past it.
                      IntervalCase{"FiveMinutesTwiceInOneStepEndsTheWait", 5, 2, 1, {600}}),
    [](const ::testing::TestParamInfo<IntervalCase> &param) { return std::string(param.param.name); });

struct LengthCase {
    const char *name;
    int32_t interval;   // milliseconds, as stored
    uint32_t steps;     // the one sleep of the wait
    bool checks;        // whether a check follows it
    Sleeps sleeps;      // the sleeps once those steps have passed
};

void PrintTo(const LengthCase &param, std::ostream *out)
{
    *out << param.name;
}

class WaitLengthTest : public CheckTest, public ::testing::WithParamInterface<LengthCase> {};

// A wait lasts the interval rounded up to whole steps, at least one step; the
// time waited is an unsigned 32-bit count that wraps, so a stored interval
// within one step of 2^32 is never reached and only a command ends the wait.
TEST_P(WaitLengthTest, OneSleepUpToTheStepThatCanEndTheWait)
{
    const LengthCase &length = GetParam();
    mailInfo info = Info();
    info.interval = length.interval;
    Start(info);
    ASSERT_TRUE(WaitParkedAt(0));
    EXPECT_EQ(FSteps->Sleeps(), Sleeps{length.steps});
    if (length.steps > 1) {
        EXPECT_EQ(GrantSteps(length.steps - 1), After::Parked);
    }
    EXPECT_EQ(GrantSteps(1), length.checks ? After::CheckBegun : After::Parked);
    EXPECT_TRUE(WaitParkedAt(length.steps));
    EXPECT_EQ(FSteps->Sleeps(), length.sleeps);
    EXPECT_EQ(FServer.ConnectionCount(), length.checks ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, WaitLengthTest,
    ::testing::Values(LengthCase{"Zero", 0, 1, true, {1, 1}},
                      LengthCase{"OneMillisecond", 1, 1, true, {1, 1}},
                      LengthCase{"OneStep", 1000, 1, true, {1, 1}},
                      LengthCase{"JustOverOneStep", 1001, 2, true, {2, 2}},
                      LengthCase{"TenMinutes", 600000, 600, true, {600, 600}},
                      // 0xFFFF15A0 ms: reached before the count wraps.
                      LengthCase{"MinusOneMinute", -60000, 4294908, true, {4294908, 4294908}},
                      // 0xFFFFFFFF ms: the count wraps to 704 first, then again.
                      LengthCase{"MinusOne", -1, 4294968, false, {4294968, 4294967}}),
    [](const ::testing::TestParamInfo<LengthCase> &param) { return std::string(param.param.name); });

}  // namespace
