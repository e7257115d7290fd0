// SPDX-License-Identifier: GPL-3.0-or-later
// Mark as read while a check runs: kept, and made when the check ends, up to
// the newest letter of the result the window showed.
#include "tests/check/CheckTestSupport.h"

namespace {

// Two letters, uid-a and uid-b (the newest).
ScriptedPop3Server::Script TwoLetters()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 uid-b", "+OK 1 uid-a", "+OK bye"});
}

// uid-c has come since.
ScriptedPop3Server::Script ThreeLetters()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 uid-c", "+OK 2 uid-b", "+OK 1 uid-a",
                    "+OK bye"});
}

class MarkTest : public CheckTest {
protected:
    // A thread whose first check showed uid-a and uid-b new and whose second
    // has begun; from the second on, the checks find uid-c too.
    MailThread *StartShowingTwoNew()
    {
        FServer.SetScript(ThreeLetters());
        FServer.QueueScript(TwoLetters());
        mailInfo info = Info();
        info.letter = "0";
        MailThread *thread = Start(info);
        EXPECT_TRUE(WaitParkedAt(0));
        EXPECT_EQ(FSink.Calls().at(1), SinkCall::Row(1, statustext::Checked(), 2, 2, "Box"));
        thread->CheckNow();
        EXPECT_EQ(GrantSteps(1), After::CheckBegun);
        return thread;
    }
};

// The check's hand-overs cannot run before this thread processes events, so
// the check is still running when the mark is asked for.
TEST_F(MarkTest, AMarkDuringACheckIsMadeWhenItEndsUpToWhatWasShown)
{
    MailThread *thread = StartShowingTwoNew();
    const std::size_t before = FSink.Calls().size();
    ASSERT_TRUE(FServer.WaitForConnections(2, kLimit));
    EXPECT_FALSE(thread->MarkRead());

    ASSERT_TRUE(WaitParkedAt(1));
    const std::vector<SinkCall> expected = {
        SinkCall::Marked(thread->ThreadID(), "uid-b"),
        SinkCall::State(thread->ThreadID(), CheckState::kNewLetters),
        SinkCall::Row(1, statustext::Checked(), 1, 3, "Box"),
        SinkCall::Totals(),
    };
    EXPECT_EQ(std::vector<SinkCall>(FSink.Calls().begin() + before, FSink.Calls().end()), expected);
    EXPECT_EQ(thread->CurrentLetter(), "uid-b");

    // The next check counts from the marked letter: uid-c is still new.
    thread->CheckNow();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    EXPECT_EQ(FSink.Calls().back(), SinkCall::Row(1, statustext::Checking(), 1, 3, "Box"));
    ASSERT_TRUE(WaitParkedAt(2));
    EXPECT_EQ(FSink.Calls()[FSink.Calls().size() - 2], SinkCall::Row(1, statustext::Checked(), 1, 3, "Box"));
}

// The result is ready and its first hand-over waits for the window when the
// mark comes: the result goes over as it was found, and then once more after
// the mark.
TEST_F(MarkTest, AMarkDuringTheHandOversIsHandedOverAgain)
{
    MailThread *thread = StartShowingTwoNew();
    const std::size_t before = FSink.Calls().size();
    ASSERT_TRUE(PollUntil([&] { return FQueue->PendingCount() == 1; }));
    EXPECT_FALSE(thread->MarkRead());

    ASSERT_TRUE(WaitParkedAt(1));
    const uint32_t id = thread->ThreadID();
    const std::vector<SinkCall> expected = {
        SinkCall::State(id, CheckState::kNewLetters),
        SinkCall::Row(1, statustext::Checked(), 3, 3, "Box"),
        SinkCall::Totals(),
        SinkCall::Marked(id, "uid-b"),
        SinkCall::State(id, CheckState::kNewLetters),
        SinkCall::Row(1, statustext::Checked(), 1, 3, "Box"),
        SinkCall::Totals(),
    };
    EXPECT_EQ(std::vector<SinkCall>(FSink.Calls().begin() + before, FSink.Calls().end()), expected);
}

// Nothing shown yet during the first check: the mark keeps the letter and
// every letter found stays new.
TEST_F(MarkTest, AMarkDuringTheFirstCheckMarksNothingNotShown)
{
    FServer.SetScript(TwoLetters());
    mailInfo info = Info();
    info.letter = "0";
    MailThread *thread = Start(info);
    ASSERT_TRUE(FServer.WaitForConnections(1, kLimit));
    EXPECT_FALSE(thread->MarkRead());

    ASSERT_TRUE(WaitParkedAt(0));
    ASSERT_EQ(FSink.Calls().size(), 4u);
    EXPECT_EQ(FSink.Calls()[0], SinkCall::Marked(thread->ThreadID(), "0"));
    EXPECT_EQ(FSink.Calls()[1], SinkCall::State(thread->ThreadID(), CheckState::kNewLetters));
    EXPECT_EQ(FSink.Calls()[2], SinkCall::Row(1, statustext::Checked(), 2, 2, "Box"));
    // Between checks a mark is made at once, up to what is shown now.
    EXPECT_TRUE(thread->MarkRead());
    EXPECT_EQ(thread->CurrentLetter(), "uid-b");
}

// A mark of letters all seen: the check found nothing newer, so none stays new.
TEST_F(MarkTest, AMarkDuringACheckThatFindsNothingNewerLeavesNoneNew)
{
    FServer.SetScript(TwoLetters());
    mailInfo info = Info();
    info.letter = "0";
    MailThread *thread = Start(info);
    ASSERT_TRUE(WaitParkedAt(0));
    thread->CheckNow();
    EXPECT_EQ(GrantSteps(1), After::CheckBegun);
    const std::size_t before = FSink.Calls().size();
    ASSERT_TRUE(FServer.WaitForConnections(2, kLimit));
    EXPECT_FALSE(thread->MarkRead());

    ASSERT_TRUE(WaitParkedAt(1));
    ASSERT_EQ(FSink.Calls().size(), before + 4);
    EXPECT_EQ(FSink.Calls()[before], SinkCall::Marked(thread->ThreadID(), "uid-b"));
    EXPECT_EQ(FSink.Calls()[before + 1], SinkCall::State(thread->ThreadID(), CheckState::kChecked));
    EXPECT_EQ(FSink.Calls()[before + 2], SinkCall::Row(1, statustext::Checked(), 0, 2, "Box"));
}

}  // namespace
