// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/check/CheckTestSupport.h"
#include "mail/WsaError.h"
#include "tests/support/GateServer.h"

#include <string>
#include <utility>
#include <vector>

namespace {

ScriptedPop3Server::Script TwoNewLetters()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 uid-b", "+OK 1 uid-a", "+OK bye"});
}

// The gate holds the first check before its greeting, so the new settings
// arrive while it runs and before it has sent USER.
TEST_F(CheckTest, SettingsAppliedDuringACheckTakeEffectAtTheNextCheck)
{
    GateServer gate;
    mailInfo info = Info();
    info.port = gate.Port();
    info.user = "olduser";
    MailThread *thread = Start(info);
    ASSERT_TRUE(gate.Accept(kLimit));

    info.user = "newuser";
    thread->ApplySettings(info, false);
    EXPECT_FALSE(thread->MarkRead());

    Converse(gate, {{"+OK ready", "USER olduser"}, {"+OK", "PASS secret"}, {"-ERR invalid password", ""}});
    ASSERT_TRUE(WaitParkedAt(0));
    EXPECT_EQ(thread->LastCode(), 1012);

    thread->CheckNow();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    ASSERT_TRUE(gate.Accept(kLimit));
    Converse(gate, {{"+OK ready", "USER newuser"}, {"+OK", "PASS secret"}});
    // Halfway through, the last code is that of the step reached so far.
    EXPECT_EQ(thread->LastCode(), 0);
    Converse(gate, {{"+OK", "STAT"}, {"+OK 0 0", "QUIT"}, {"+OK bye", ""}});
    ASSERT_TRUE(WaitParkedAt(1));
    EXPECT_EQ(thread->LastCode(), 0);
}

// A check that finds new letters takes the session's settings, except those
// applied while it ran: the row shows the new name, and the wait the new interval.
TEST_F(CheckTest, SettingsAppliedDuringACheckWithNewLettersAreKept)
{
    GateServer gate;
    mailInfo info = Info();
    info.port = gate.Port();
    info.letter = "0";
    MailThread *thread = Start(info);
    ASSERT_TRUE(gate.Accept(kLimit));

    info.namemail = "Renamed";
    info.interval = 2000;
    thread->ApplySettings(info, false);
    Converse(gate, {{"+OK ready", "USER user"}, {"+OK", "PASS secret"}, {"+OK", "STAT"},
                    {"+OK 1 100", "UIDL 1"}, {"+OK 1 uid-z", "QUIT"}, {"+OK bye", ""}});
    ASSERT_TRUE(WaitParkedAt(0));
    ASSERT_EQ(FSink.Calls().size(), 3u);
    EXPECT_EQ(FSink.Calls()[0], SinkCall::State(thread->ThreadID(), CheckState::kNewLetters));
    EXPECT_EQ(FSink.Calls()[1], SinkCall::Row(1, statustext::Checked(), 1, 1, "Renamed"));
    EXPECT_EQ(GrantSteps(1), After::Parked);
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
}

// An edit that changes the account: the session's counts go to 0 and a check
// follows after one step, with the new account.
TEST_F(CheckTest, AccountChangeZeroesCountsAndChecksAfterOneStep)
{
    FServer.SetScript(TwoNewLetters());
    mailInfo info = Info();
    info.letter = "0";
    MailThread *thread = Start(info);
    ASSERT_TRUE(WaitParkedAt(0));
    ASSERT_EQ(FSink.Calls()[1], SinkCall::Row(1, statustext::Checked(), 2, 2, "Box"));

    info.user = "other";
    thread->ApplySettings(info, true);
    EXPECT_EQ(thread->CurrentLetter(), "0");
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    EXPECT_EQ(FSink.Calls()[3], SinkCall::Row(1, statustext::Checking(), 0, 0, "Box"));
    ASSERT_TRUE(WaitParkedAt(1));
    EXPECT_EQ(FServer.Received(1).substr(0, 12), "USER other\r\n");
}

// The session's letter after an account change is the one passed in ("0"),
// even through a mark-as-read before the new account has been checked; once
// a check has seen the new account's letters, a mark takes its newest.
TEST_F(CheckTest, MarkReadAfterAnAccountChangeKeepsTheLetterPassedIn)
{
    FServer.SetScript(TwoNewLetters());
    mailInfo info = Info();
    info.letter = "0";
    MailThread *thread = Start(info);
    ASSERT_TRUE(WaitParkedAt(0));

    info.user = "other";
    thread->ApplySettings(info, true);
    EXPECT_TRUE(thread->MarkRead());
    EXPECT_EQ(thread->CurrentLetter(), "0");

    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    ASSERT_TRUE(WaitParkedAt(1));
    EXPECT_TRUE(thread->MarkRead());
    EXPECT_EQ(thread->CurrentLetter(), "uid-b");
}

}  // namespace

// A receive time-out given in the thread's options replaces the settings'
// 30 seconds at every check, settings applied later included: a server that
// greets and then says nothing fails each check with a time-out well within
// the bound of the wait.
TEST_F(CheckTest, ReceiveTimeOutOfTheOptionsReplacesThatOfTheSettings)
{
    FServer.SetScript({ScriptedPop3Server::Reply("+OK ready\r\n"), ScriptedPop3Server::Silence()});
    constexpr int32_t kShortTimeoutMs = 50;
    mailInfo info = Info();
    ASSERT_EQ(info.timeout, kMailTimeoutMs);
    MailThread *thread = Start(info, 1, MailThreadOptions{.step = FSteps, .receiveTimeoutMs = kShortTimeoutMs});
    ASSERT_TRUE(WaitParkedAt(0));
    EXPECT_EQ(thread->LastCode(), wsa::kTimedOut);
    EXPECT_EQ(FSink.Calls()[1], SinkCall::Row(1, statustext::Failed(wsa::kTimedOut), 0, 0, "Box"));

    info.namemail = "Renamed";
    thread->ApplySettings(info, false);
    thread->CheckNow();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    ASSERT_TRUE(WaitParkedAt(1));
    EXPECT_EQ(thread->LastCode(), wsa::kTimedOut);
    EXPECT_EQ(FServer.ConnectionCount(), 2u);
    // The server's thread may record the bytes after the client gave up.
    const std::string user = "USER user\r\n";
    EXPECT_TRUE(FServer.WaitForReceived(1, user.size(), kLimit));
    EXPECT_EQ(FServer.Received(1), user);
}
