// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/NewestFirst.h"
#include "platform/CodePage.h"
#include "tests/check/CheckTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<SinkCall>;

TEST_F(CheckTest, ChecksAtOnceThenShowsCheckingWhenTheWaitEnds)
{
    mailInfo info = Info();
    // A Cp1251 name, so the test sees it reach the row hand-overs byte for byte.
    info.namemail = codepage::Cp1251("Рабочий ящик");
    // Traced below: the first granted step leaves the thread waiting, the second ends the wait and
    // starts a check.
    info.interval = 2000;   // two steps
    MailThread *thread = Start(info, 3);
    const uint32_t id = thread->ThreadID();

    // Parked with 0 steps taken: the first check ran at once, before any step was granted.
    ASSERT_TRUE(WaitParkedAt(0));
    // One check hands over three calls in this order: the thread's state, its row, then the
    // totals.
    const Calls firstCheck{SinkCall::State(id, CheckState::kChecked),
                           SinkCall::Row(3, statustext::Checked(), 0, 2, info.namemail),
                           SinkCall::Totals()};
    EXPECT_EQ(FSink.Calls(), firstCheck);
    EXPECT_EQ(FServer.ConnectionCount(), 1u);

    EXPECT_EQ(GrantSteps(1), After::Parked);
    // One step short of the interval: the thread parked again without handing anything over.
    EXPECT_EQ(FSink.Calls().size(), 3u);

    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    // Parks again after the second check, now with 2 steps taken in all.
    ASSERT_TRUE(WaitParkedAt(2));
    Calls expected = firstCheck;
    expected.push_back(SinkCall::Row(3, statustext::Checking(), 0, 2, info.namemail));
    // The server replays the same script, so the second check ends with the same three calls after
    // its Checking row.
    expected.insert(expected.end(), firstCheck.begin(), firstCheck.end());
    EXPECT_EQ(FSink.Calls(), expected);
    EXPECT_EQ(FServer.ConnectionCount(), 2u);
}

// One scripted session and what the first check must hand over for it; code is what LastCode
// reports, 0 when the check succeeded.
struct ResultCase {
    const char *name;
    ScriptedPop3Server::Script script;
    std::string letter;
    std::string status;
    CheckState state;
    int32_t newCount;
    int32_t count;
    int32_t code;
};

void PrintTo(const ResultCase &param, std::ostream *out)
{
    *out << param.name;
}

class CheckResultTest : public CheckTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(CheckResultTest, HandsOverStatusStateAndCounts)
{
    const ResultCase &result = GetParam();
    // Replaces the default script before the thread starts, so the first connection already gets
    // it.
    FServer.SetScript(result.script);
    mailInfo info = Info();
    info.letter = result.letter;
    MailThread *thread = Start(info);

    ASSERT_TRUE(WaitParkedAt(0));
    // "Box" is the name of the test mailbox that Info() returns.
    const Calls expected{SinkCall::State(thread->ThreadID(), result.state),
                         SinkCall::Row(1, result.status, result.newCount, result.count, "Box"),
                         SinkCall::Totals()};
    EXPECT_EQ(FSink.Calls(), expected);
    EXPECT_EQ(thread->LastCode(), result.code);
    // While the thread waits, the server holds no session of it, whatever the result.
    EXPECT_TRUE(FServer.WaitUntilIdle(kLimit));
}

// In NewLetters the walk reads c, b, then a; a is the stored letter, so c and b count as new: 2
// new of 3.
INSTANTIATE_TEST_SUITE_P(
    Results, CheckResultTest,
    ::testing::Values(
        ResultCase{"NoNewLetters",
                   Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 uid-b", "+OK bye"}),
                   "uid-b", statustext::Checked(), CheckState::kChecked, 0, 2, 0},
        ResultCase{"NewLetters",
                   Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 c", "+OK 2 b", "+OK 1 a",
                            "+OK bye"}),
                   "a", statustext::Checked(), CheckState::kNewLetters, 2, 3, 0},
        ResultCase{"PasswordRefused", Replies({"+OK ready", "+OK", "-ERR invalid password"}), "0",
                   statustext::Failed(1012), CheckState::kFailed, 0, 0, 1012},
        // The session counted before the walk failed: the row shows that count.
        ResultCase{"UidlRefusedAfterStat",
                   Replies({"+OK ready", "+OK", "+OK", "+OK 4 400", "-ERR no such message"}), "0",
                   statustext::Failed(1014), CheckState::kFailed, 0, 4, 1014}),
    [](const ::testing::TestParamInfo<ResultCase> &param) { return std::string(param.param.name); });

TEST_F(CheckTest, RowHandOverWritesTheRowSetLast)
{
    MailThread *thread = Start(Info(), 1);
    // The state hand-over is requested and not run yet: the row follows it.
    ASSERT_TRUE(PollUntil([&] { return FQueue->PendingCount() == 1; }));
    // Set while the state hand-over is still queued, so the row hand-over that follows carries row
    // 4.
    thread->SetRow(4);
    ASSERT_TRUE(WaitParkedAt(0));
    ASSERT_EQ(FSink.Calls().size(), 3u);
    EXPECT_EQ(FSink.Calls()[1], SinkCall::Row(4, statustext::Checked(), 0, 2, "Box"));

    thread->SetRow(2);
    // CheckNow makes the next granted step start a check instead of waiting out the 10-minute
    // interval.
    thread->CheckNow();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    // Index 3 is the first call after the first check's three: the Checking row, now on row 2.
    EXPECT_EQ(FSink.Calls()[3], SinkCall::Row(2, statustext::Checking(), 0, 2, "Box"));
}

TEST_F(CheckTest, ThreadsOfOneWindowHandOverWithTheirOwnIdsAndRows)
{
    // Its own waiter, so each thread parks and counts its steps apart from the other.
    auto secondSteps = std::make_shared<ManualStepWaiter>();
    MailThread *first = Start(Info(), 1);
    mailInfo secondInfo = Info();
    secondInfo.namemail = "Other";
    MailThread *second = Start(secondInfo, 2, MailThreadOptions{secondSteps});
    EXPECT_NE(first->ThreadID(), second->ThreadID());

    ASSERT_TRUE(WaitUntil([&] { return FSteps->IsParkedAt(0) && secondSteps->IsParkedAt(0); }));
    const Calls &calls = FSink.Calls();
    // Three calls per thread; the two threads may interleave, so each call is looked for once
    // anywhere rather than at a fixed place.
    ASSERT_EQ(calls.size(), 6u);
    auto has = [&](const SinkCall &wanted) { return std::count(calls.begin(), calls.end(), wanted) == 1; };
    EXPECT_TRUE(has(SinkCall::State(first->ThreadID(), CheckState::kChecked)));
    EXPECT_TRUE(has(SinkCall::State(second->ThreadID(), CheckState::kChecked)));
    EXPECT_TRUE(has(SinkCall::Row(1, statustext::Checked(), 0, 2, "Box")));
    EXPECT_TRUE(has(SinkCall::Row(2, statustext::Checked(), 0, 2, "Other")));
}

struct HostCase {
    const char *name;
    std::string host;
    // Each UIDL command written with its CR LF, as the server's transcript holds it.
    std::string uidls;  // the UIDL commands the server sees, in order
};

void PrintTo(const HostCase &param, std::ostream *out)
{
    *out << param.name;
}

class NewestFirstHostTest : public CheckTest, public ::testing::WithParamInterface<HostCase> {};

// Three letters, all new: the walk asks for every one of them, in the order
// the host's numbering gives.
TEST_P(NewestFirstHostTest, HostDecidesTheOrderOfTheWalk)
{
    // With stored letter "0" matching none of u1, u2 and u3, the walk never stops early and asks
    // for all three.
    FServer.SetScript(Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK x u3", "+OK x u2",
                               "+OK x u1", "+OK bye"}));
    mailInfo info = Info();
    info.host = GetParam().host;
    info.letter = "0";
    MailThread *thread = Start(info);
    ASSERT_TRUE(WaitParkedAt(0));
    EXPECT_EQ(thread->LastCode(), 0);
    // Received(0) is everything the client wrote on the first connection.
    EXPECT_EQ(FServer.Received(0), "CAPA\r\nUSER user\r\nPASS secret\r\nSTAT\r\n" + GetParam().uidls + "QUIT\r\n");
}

// Only the provider's name in its exact case walks from 1 upward; in capitals it still reaches the
// server through the test resolver, but walks from the highest number like any other host.
INSTANTIATE_TEST_SUITE_P(
    Hosts, NewestFirstHostTest,
    ::testing::Values(
        HostCase{"TheProvider", std::string(kNewestFirstPop3Host), "UIDL 1\r\nUIDL 2\r\nUIDL 3\r\n"},
        HostCase{"TheProviderInCapitals", "POP.NEWESTFIRST-MAIL.EXAMPLE",
                 "UIDL 3\r\nUIDL 2\r\nUIDL 1\r\n"},
        HostCase{"AnotherHost", "127.0.0.1", "UIDL 3\r\nUIDL 2\r\nUIDL 1\r\n"}),
    [](const ::testing::TestParamInfo<HostCase> &param) { return std::string(param.param.name); });

TEST_F(CheckTest, ChangingTheHostSwitchesTheOrderAtTheNextCheck)
{
    // Two letters and stored letter "0", so each check asks for both.
    FServer.SetScript(Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK x u2", "+OK x u1", "+OK bye"}));
    mailInfo info = Info();
    info.letter = "0";
    MailThread *thread = Start(info);
    ASSERT_TRUE(WaitParkedAt(0));
    info.host = std::string(kNewestFirstPop3Host);
    thread->ApplySettings(info, false);
    thread->CheckNow();
    // CheckNow lets a single step start the second check, which runs with the provider host.
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    ASSERT_TRUE(WaitParkedAt(1));
    // The first session walks from the highest number under the starting host; the second, after
    // the switch, walks 1 then 2.
    EXPECT_EQ(FServer.Transcripts(),
              (std::vector<std::string>{"CAPA\r\nUSER user\r\nPASS secret\r\nSTAT\r\nUIDL 2\r\nUIDL 1\r\nQUIT\r\n",
                                        "CAPA\r\nUSER user\r\nPASS secret\r\nSTAT\r\nUIDL 1\r\nUIDL 2\r\nQUIT\r\n"}));
}

}  // namespace
