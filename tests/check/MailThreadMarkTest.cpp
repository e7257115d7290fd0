// SPDX-License-Identifier: GPL-3.0-or-later
// Mark as read while a check runs: kept, and made when the check ends, up to
// the newest letter of the result the window showed. The checks are played
// through a gate, which holds each one before its greeting.
#include "tests/check/CheckTestSupport.h"

#include <string>
#include <vector>

namespace {

// One check's conversation up to the end, from the greeting: the unique ids
// newest first, each one UIDL reply; the walk stops at the first that is not
// new, so only the ids up to and including that one are asked for.
std::vector<std::pair<std::string, std::string>> Check(const std::vector<std::string> &asked, int letters)
{
    std::vector<std::pair<std::string, std::string>> turns = {
        {"+OK ready", "USER user"}, {"+OK", "PASS secret"}, {"+OK", "STAT"}};
    std::string reply = "+OK " + std::to_string(letters) + " 100";
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const std::string number = std::to_string(letters - static_cast<int>(i));
        turns.push_back({reply, "UIDL " + number});
        reply = "+OK " + number + " " + asked[i];
    }
    turns.push_back({reply, "QUIT"});
    turns.push_back({"+OK bye", ""});
    return turns;
}

class MarkTest : public CheckTest {
protected:
    // A thread whose first check showed uid-a and uid-b new; its second check
    // has begun and waits for the greeting.
    MailThread *StartShowingTwoNew()
    {
        MailThread *thread = Start(GateInfo());
        EXPECT_TRUE(FGate.Accept(kLimit));
        Converse(FGate, Check({"uid-b", "uid-a"}, 2));
        EXPECT_TRUE(WaitParkedAt(0));
        EXPECT_EQ(FSink.Calls().at(1), SinkCall::Row(1, statustext::Checked(), 2, 2, "Box"));
        thread->CheckNow();
        EXPECT_EQ(GrantSteps(1), After::CheckBegun);
        EXPECT_TRUE(FGate.Accept(kLimit));
        return thread;
    }

    mailInfo GateInfo() const
    {
        mailInfo info = Info();
        info.port = FGate.Port();
        info.letter = "0";
        return info;
    }

    // The hand-overs from `from` on.
    std::vector<SinkCall> CallsFrom(std::size_t from) const
    {
        return std::vector<SinkCall>(FSink.Calls().begin() + static_cast<std::ptrdiff_t>(from),
                                     FSink.Calls().end());
    }

    GateServer FGate;
};

TEST_F(MarkTest, AMarkDuringACheckIsMadeWhenItEndsUpToWhatWasShown)
{
    MailThread *thread = StartShowingTwoNew();
    const std::size_t before = FSink.Calls().size();
    EXPECT_FALSE(thread->MarkRead());
    // uid-c has come since.
    Converse(FGate, Check({"uid-c", "uid-b", "uid-a"}, 3));

    ASSERT_TRUE(WaitParkedAt(1));
    const uint32_t id = thread->ThreadID();
    EXPECT_EQ(CallsFrom(before), (std::vector<SinkCall>{
                                     SinkCall::Marked(id, "uid-b"),
                                     SinkCall::State(id, CheckState::kNewLetters),
                                     SinkCall::Row(1, statustext::Checked(), 1, 3, "Box"),
                                     SinkCall::Totals(),
                                 }));
    EXPECT_EQ(thread->CurrentLetter(), "uid-b");

    // The next check counts from the marked letter: uid-c is still new.
    thread->CheckNow();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    EXPECT_EQ(FSink.Calls().back(), SinkCall::Row(1, statustext::Checking(), 1, 3, "Box"));
    ASSERT_TRUE(FGate.Accept(kLimit));
    Converse(FGate, Check({"uid-c", "uid-b"}, 3));
    ASSERT_TRUE(WaitParkedAt(2));
    EXPECT_EQ(FSink.Calls()[FSink.Calls().size() - 2], SinkCall::Row(1, statustext::Checked(), 1, 3, "Box"));
}

// The result is ready and its first hand-over waits for the window when the
// mark comes: the result goes over as it was found, and then once more after
// the mark, which is up to the result shown before.
TEST_F(MarkTest, AMarkDuringTheHandOversIsHandedOverAgain)
{
    MailThread *thread = StartShowingTwoNew();
    const std::size_t before = FSink.Calls().size();
    Converse(FGate, Check({"uid-c", "uid-b", "uid-a"}, 3));
    ASSERT_TRUE(PollUntil([&] { return FQueue->PendingCount() == 1; }));
    EXPECT_FALSE(thread->MarkRead());

    ASSERT_TRUE(WaitParkedAt(1));
    const uint32_t id = thread->ThreadID();
    EXPECT_EQ(CallsFrom(before), (std::vector<SinkCall>{
                                     SinkCall::State(id, CheckState::kNewLetters),
                                     SinkCall::Row(1, statustext::Checked(), 3, 3, "Box"),
                                     SinkCall::Totals(),
                                     SinkCall::Marked(id, "uid-b"),
                                     SinkCall::State(id, CheckState::kNewLetters),
                                     SinkCall::Row(1, statustext::Checked(), 1, 3, "Box"),
                                     SinkCall::Totals(),
                                 }));
}

// A mark of letters all seen: the check found nothing newer, so none stays new.
TEST_F(MarkTest, AMarkDuringACheckThatFindsNothingNewerLeavesNoneNew)
{
    MailThread *thread = StartShowingTwoNew();
    const std::size_t before = FSink.Calls().size();
    EXPECT_FALSE(thread->MarkRead());
    Converse(FGate, Check({"uid-b", "uid-a"}, 2));

    ASSERT_TRUE(WaitParkedAt(1));
    const uint32_t id = thread->ThreadID();
    EXPECT_EQ(CallsFrom(before), (std::vector<SinkCall>{
                                     SinkCall::Marked(id, "uid-b"),
                                     SinkCall::State(id, CheckState::kChecked),
                                     SinkCall::Row(1, statustext::Checked(), 0, 2, "Box"),
                                     SinkCall::Totals(),
                                 }));
}

// The letters shown belong to the account before the change: its mark is
// dropped, and the check goes over as it was found.
TEST_F(MarkTest, AnAccountChangeDropsAMarkKeptForTheCheckEnd)
{
    MailThread *thread = StartShowingTwoNew();
    const std::size_t before = FSink.Calls().size();
    EXPECT_FALSE(thread->MarkRead());
    mailInfo info = GateInfo();
    info.user = "other";
    thread->ApplySettings(info, true);
    Converse(FGate, Check({"uid-c", "uid-b", "uid-a"}, 3));

    ASSERT_TRUE(WaitParkedAt(1));
    const uint32_t id = thread->ThreadID();
    EXPECT_EQ(CallsFrom(before), (std::vector<SinkCall>{
                                     SinkCall::State(id, CheckState::kNewLetters),
                                     SinkCall::Row(1, statustext::Checked(), 3, 3, "Box"),
                                     SinkCall::Totals(),
                                 }));
    EXPECT_EQ(thread->CurrentLetter(), "0");
}

// Nothing shown yet during the first check: the mark keeps the letter and
// every letter found stays new.
TEST_F(MarkTest, AMarkDuringTheFirstCheckMarksNothingNotShown)
{
    MailThread *thread = Start(GateInfo());
    ASSERT_TRUE(FGate.Accept(kLimit));
    EXPECT_FALSE(thread->MarkRead());
    Converse(FGate, Check({"uid-b", "uid-a"}, 2));

    ASSERT_TRUE(WaitParkedAt(0));
    const uint32_t id = thread->ThreadID();
    EXPECT_EQ(CallsFrom(0), (std::vector<SinkCall>{
                                SinkCall::Marked(id, "0"),
                                SinkCall::State(id, CheckState::kNewLetters),
                                SinkCall::Row(1, statustext::Checked(), 2, 2, "Box"),
                                SinkCall::Totals(),
                            }));
    // Between checks a mark is made at once, up to what is shown now.
    EXPECT_TRUE(thread->MarkRead());
    EXPECT_EQ(thread->CurrentLetter(), "uid-b");
}

}  // namespace
