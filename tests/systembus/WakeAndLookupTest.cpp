// SPDX-License-Identifier: GPL-3.0-or-later
// After a wake, a mailbox that was not due checks at the end of its own
// interval; when the network comes back, a mailbox whose host did not
// resolve checks at once.
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "mail/ResultCodes.h"
#include "tests/support/TestHostNames.h"
#include "tests/systembus/SystemBusFixture.h"

#include <string>

namespace {

// Steps of the clock far more than a test lasts: a wait this far from its
// end does not end by itself meanwhile.
constexpr int kFarSteps = 5000;

// The machine sleeps an hour: the mailbox of 30 minutes is due at the wake,
// the one of 10 hours is not. Once the due one has checked, the other is
// still waiting for the end of its interval as it was before the sleep: a
// little short of it, it has not checked; past it, it checks.
TEST_F(SystemBusTest, AMailboxNotDueAtTheWakeChecksAtTheEndOfItsInterval)
{
    ScriptedPop3Server due(Healthy());
    ScriptedPop3Server notDue(Healthy());
    MakeMailbox("Due", due.Port(), 30);
    MakeMailbox("NotDue", notDue.Port(), 600);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());

    SendPrepareForSleep(FBus, true);
    ProgramRoundTrip();
    JumpAll(kStep * 3600);
    ASSERT_TRUE(WaitUntil([&] { return Entry("Due").thread->CheckDue(); }));
    ASSERT_FALSE(Entry("NotDue").thread->CheckDue());
    SendPrepareForSleep(FBus, false);
    ASSERT_TRUE(WaitUntil([&] { return due.ConnectionCount() == 2; }));

    JumpStepClock &clock = *FClocks.at("NotDue");
    const StepClock::TimePoint deadline = FDeadlines.at("NotDue");
    clock.Jump(deadline - clock.Now() - kStep * kFarSteps);
    const StepClock::TimePoint shortOfIt = clock.Now();
    EXPECT_TRUE(StillWaitingSince("NotDue", shortOfIt));
    EXPECT_EQ(notDue.ConnectionCount(), 1u);

    clock.Jump(kStep * (kFarSteps + 1));
    EXPECT_TRUE(WaitUntil([&] { return notDue.ConnectionCount() == 2; }))
        << "the mailbox not due at the wake never checked at the end of its interval";
    EXPECT_EQ(due.ConnectionCount(), 2u);
}

// The network goes and comes back: the mailbox whose host gave no address
// checks again at once, as one refused does; the sound one does not.
TEST_F(SystemBusTest, AMailboxWhoseHostDidNotResolveChecksWhenTheNetworkComesBack)
{
    ScriptedPop3Server healthy(Healthy());
    MakeMailbox("Unresolved", healthy.Port(), 30, kNoAddressHost);
    MakeMailbox("Sound", healthy.Port(), 30);
    FNetwork.Set(FBus, kNetworkDisconnected, kConnectivityNone);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());
    ASSERT_TRUE(WaitUntil([&] {
        return Entry("Unresolved").state == CheckState::kFailed && Entry("Sound").state == CheckState::kChecked;
    }));
    ASSERT_EQ(Entry("Unresolved").thread->LastCode(), pop3code::kHostNotResolved);
    const int row = Entry("Unresolved").row;
    FNow = FNow.addSecs(60);
    const std::string before = FForm->StringGrid1->Cells(kTimeColumn, row);

    FNetwork.Set(FBus, kNetworkConnectedGlobal, kConnectivityFull);
    // A new check wrote the unresolved mailbox's row at the new time.
    EXPECT_TRUE(WaitUntil([&] { return FForm->StringGrid1->Cells(kTimeColumn, row) != before; }));
    const StepClock::TimePoint since = FClocks.at("Sound")->Now();
    EXPECT_TRUE(StillWaitingSince("Sound", since));
    EXPECT_EQ(healthy.ConnectionCount(), 1u);
}

}  // namespace
