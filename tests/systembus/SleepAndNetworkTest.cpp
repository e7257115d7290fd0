// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "mail/WsaError.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/systembus/SystemBusFixture.h"

#include <string>
#include <vector>

namespace {

struct SleepCase {
    const char *name;
    int sleeps;  // PrepareForSleep(true) ... (false) cycles; the later ones during the settle
};

void PrintTo(const SleepCase &param, std::ostream *out)
{
    *out << param.name;
}

class SleepTest : public SystemBusTest, public ::testing::WithParamInterface<SleepCase> {};

// The machine sleeps an hour of steps: the two mailboxes of 30 minutes are
// due at the wake, the one of 10 hours is not. After the wake the due ones
// check no sooner than the settle after the last resume, the second of them
// a stagger after the first; the other goes on waiting for its own end. A
// sleep that comes during the settle holds them again.
TEST_P(SleepTest, OverdueMailboxesCheckAfterTheSettleOneByOne)
{
    ScriptedPop3Server first(Healthy());
    ScriptedPop3Server later(Healthy());
    ScriptedPop3Server third(Healthy());
    MakeMailbox("A", first.Port(), 30);
    MakeMailbox("B", later.Port(), 600);
    MakeMailbox("C", third.Port(), 30);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());
    ASSERT_EQ(Entry("A").row, 1);
    ASSERT_EQ(Entry("C").row, 3);

    SendPrepareForSleep(FBus, true);
    ProgramRoundTrip();
    // 3600 steps asleep: past 1800 (30 minutes), short of 36000 (10 hours).
    JumpAll(kStep * 3600);
    const StepClock::TimePoint jumped = FClocks.at("B")->Now();
    ASSERT_TRUE(WaitUntil([&] { return Entry("A").thread->CheckDue() && Entry("C").thread->CheckDue(); }));
    ASSERT_TRUE(StillWaitingSince("B", jumped));
    EXPECT_FALSE(Entry("B").thread->CheckDue());

    Clock::time_point resumed = Clock::now();
    SendPrepareForSleep(FBus, false);
    for (int sleep = 1; sleep < GetParam().sleeps; ++sleep) {
        SendPrepareForSleep(FBus, true);
        ProgramRoundTrip();
        // The settle of the earlier wake, and the stagger after it, would
        // have ended by now.
        ASSERT_TRUE(WaitUntil([&] { return Clock::now() >= resumed + kSettle + kStagger + kStagger; }));
        resumed = Clock::now();
        SendPrepareForSleep(FBus, false);
    }

    const auto firstChecked = SeenAt([&] { return first.ConnectionCount() == 2; });
    const auto thirdChecked = SeenAt([&] { return third.ConnectionCount() == 2; });
    ASSERT_TRUE(firstChecked && thirdChecked);
    EXPECT_GE(*firstChecked - resumed, kSettle);
    EXPECT_GE(*thirdChecked - resumed, kSettle + kStagger);

    const StepClock::TimePoint afterChecks = FClocks.at("B")->Now();
    EXPECT_TRUE(StillWaitingSince("B", afterChecks));
    EXPECT_EQ(later.ConnectionCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Sleeps, SleepTest,
    ::testing::Values(SleepCase{"OneSleep", 1}, SleepCase{"ASecondSleepDuringTheSettleHoldsAgain", 2}),
    [](const ::testing::TestParamInfo<SleepCase> &param) { return std::string(param.param.name); });

// The network goes and comes back: the mailboxes whose last check failed for
// want of it (refused, timed out) check at once; the healthy one and the one
// whose password was refused do not.
TEST_F(SystemBusTest, MailboxesThatFailedForWantOfTheNetworkCheckWhenItComesBack)
{
    RefusingPort refusing;
    ScriptedPop3Server silent({ScriptedPop3Server::Reply("+OK ready\r\n"), ScriptedPop3Server::Silence()});
    ScriptedPop3Server healthy(Healthy());
    ScriptedPop3Server wrongPassword(Replies({"+OK ready", "+OK", "-ERR no", "+OK bye"}));
    MakeMailbox("Refused", refusing.Port(), 30);
    MakeMailbox("Silent", silent.Port(), 30);
    MakeMailbox("Sound", healthy.Port(), 30);
    MakeMailbox("WrongPassword", wrongPassword.Port(), 30);
    FNetwork.Set(FBus, kNetworkDisconnected, kConnectivityNone);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());
    ASSERT_TRUE(WaitUntil([&] {
        return Entry("Refused").thread->LastCode() == wsa::kConnectionRefused
            && Entry("Silent").thread->LastCode() == wsa::kTimedOut && Entry("WrongPassword").state == CheckState::kFailed
            && Entry("Sound").state == CheckState::kChecked && Entry("Refused").state == CheckState::kFailed
            && Entry("Silent").state == CheckState::kFailed;
    }));
    const int refusedRow = Entry("Refused").row;
    FNow = FNow.addSecs(60);
    const std::string before = FForm->StringGrid1->Cells(kTimeColumn, refusedRow);

    FNetwork.Set(FBus, kNetworkConnectedGlobal, kConnectivityFull);
    EXPECT_TRUE(WaitUntil([&] { return silent.ConnectionCount() == 2; }));
    // A new check wrote the refused mailbox's row at the new time.
    EXPECT_TRUE(WaitUntil([&] { return FForm->StringGrid1->Cells(kTimeColumn, refusedRow) != before; }));
    for (const std::string name : {"Sound", "WrongPassword"}) {
        const StepClock::TimePoint since = FClocks.at(name)->Now();
        EXPECT_TRUE(StillWaitingSince(name, since)) << name;
    }
    EXPECT_EQ(healthy.ConnectionCount(), 1u);
    EXPECT_EQ(wrongPassword.ConnectionCount(), 1u);
}

// The network manager was connected when the program started: telling that
// state again is no return, and the refused mailbox goes on waiting.
TEST_F(SystemBusTest, TheStateAtStartToldAgainIsNoReturn)
{
    RefusingPort refusing;
    MakeMailbox("Refused", refusing.Port(), 30);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());
    ASSERT_TRUE(WaitUntil([&] { return Entry("Refused").thread->LastCode() == wsa::kConnectionRefused; }));
    // The program's question for the state at start is answered before this.
    ProgramRoundTrip();

    FNetwork.Set(FBus, kNetworkConnectedGlobal, kConnectivityFull);
    ProgramRoundTrip();
    const StepClock::TimePoint since = FClocks.at("Refused")->Now();
    EXPECT_TRUE(StillWaitingSince("Refused", since));
}

}  // namespace
