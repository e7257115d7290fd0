// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/check/CheckTestSupport.h"

#include "tests/support/TestMailbox.h"

#include <algorithm>

void CheckTest::TearDown()
{
    // Stops each thread the test left running; StopThread has already taken out the ones the test
    // stopped, so none is stopped twice.
    for (MailThread *thread : FRunning)
        thread->Stop();
    FRunning.clear();
    // Nothing to process: stopped threads drop their hand-overs by themselves.
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }))
        << MailThread::LiveCount() << " thread objects still alive";
    // Every recorded sink call, whatever the test, must have run on the main thread.
    for (const SinkCall &call : FSink.Calls())
        EXPECT_TRUE(call.onMainThread) << ::testing::PrintToString(call) << " ran off the main thread";
}

mailInfo CheckTest::Info() const
{
    mailInfo info = TestMailbox(FServer.Port());
    info.letter = "uid-b";
    return info;
}

MailThread *CheckTest::Start(const mailInfo &info, int32_t row)
{
    return Start(info, row, MailThreadOptions{FSteps});
}

MailThread *CheckTest::Start(const mailInfo &info, int32_t row, MailThreadOptions options)
{
    // The fixture keeps only the pointer and never deletes it; TearDown waits through LiveCount
    // for the thread object to free itself.
    auto *thread = new MailThread(row, info, FSink, FQueue, std::move(options));
    FRunning.push_back(thread);
    return thread;
}

void CheckTest::StopThread(MailThread *thread)
{
    thread->Stop();
    // The thread must be one returned by Start and not stopped yet, so that find locates it in
    // FRunning.
    FRunning.erase(std::find(FRunning.begin(), FRunning.end(), thread));
}

CheckTest::After CheckTest::GrantSteps(uint64_t count)
{
    // Counted before the grant, so only a Checking row handed over afterwards counts as a new
    // check.
    const std::size_t checking = FSink.RowsWithStatus(statustext::Checking());
    // For example, with 2 steps taken, a grant of 1 means the thread should park again at 3.
    const uint64_t target = FSteps->Taken() + count;
    FSteps->Grant(count);
    After after = After::TimedOut;
    WaitUntil([&] {
        // Checked first, so a check that has begun wins over parking when both hold in the same
        // poll.
        if (FSink.RowsWithStatus(statustext::Checking()) > checking)
            after = After::CheckBegun;
        else if (FSteps->IsParkedAt(target))
            after = After::Parked;
        return after != After::TimedOut;
    });
    return after;
}

bool CheckTest::WaitParkedAt(uint64_t taken)
{
    return WaitUntil([&] { return FSteps->IsParkedAt(taken); });
}

void Converse(GateServer &gate, const std::vector<std::pair<std::string, std::string>> &turns)
{
    for (const auto &[reply, line] : turns) {
        // A failed send returns from Converse at once, skipping the remaining turns.
        ASSERT_TRUE(gate.Send(reply + "\r\n"));
        if (!line.empty()) {
            EXPECT_EQ(gate.ReadLine(kLimit), line + "\r\n");
        }
    }
}
