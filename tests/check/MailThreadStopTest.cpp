// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/check/CheckTestSupport.h"
#include "tests/support/ConnectHold.h"
#include "tests/support/LoopbackPorts.h"

#include <QCoreApplication>

namespace {

TEST_F(CheckTest, StopCutsACheckOnASilentServer)
{
    FServer.SetScript({ScriptedPop3Server::Silence()});
    MailThread *thread = Start(Info());  // 30-second receive time-out
    ASSERT_TRUE(FServer.WaitForConnections(1, kLimit));

    StopThread(thread);
    EXPECT_TRUE(FServer.WaitUntilIdle(kLimit));
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(FSink.Calls().empty());
    EXPECT_EQ(FServer.ConnectionCount(), 1u);
}

// The stop lands after the thread's last look at the stop flag and before its
// connection attempt has begun, towards a server that never answers: the
// thread's work must end at once all the same, not after the system's
// connect time-out.
TEST_F(CheckTest, StopJustBeforeTheConnectAttemptEndsTheThread)
{
    UnansweringPort target;
    ConnectHold hold(target.Port());
    mailInfo info = Info();
    info.port = target.Port();
    MailThread *thread = Start(info);
    ASSERT_TRUE(hold.WaitUntilHeld(kLimit));

    StopThread(thread);
    hold.Release();
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(FSink.Calls().empty());
}

// A server on a TLS port that accepts the connection and never answers the
// handshake: the stop cuts the handshake as it cuts a silent plain server.
TEST_F(CheckTest, StopDuringTheTlsHandshakeEndsTheThread)
{
    FServer.SetScript({ScriptedPop3Server::Silence()});
    MailThreadOptions options{FSteps};
    options.tlsPorts = std::vector<uint16_t>{FServer.Port()};
    MailThread *thread = Start(Info(), 1, options);  // 30-second receive time-out
    // The client's hello has arrived: the handshake waits for the server.
    ASSERT_TRUE(PollUntil([&] { return !FServer.Received(0).empty(); }));

    StopThread(thread);
    EXPECT_TRUE(FServer.WaitUntilIdle(kLimit));
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(FSink.Calls().empty());
    // A TLS handshake record (type 22), never a POP3 command.
    EXPECT_EQ(FServer.Received(0).front(), '\x16');
}

// The state hand-over is already queued when the stop comes, and the main
// thread has not looked at its events yet: it must never reach the sink.
TEST_F(CheckTest, StopDropsAHandOverAlreadyRequested)
{
    MailThread *thread = Start(Info());
    ASSERT_TRUE(PollUntil([&] { return FQueue->PendingCount() == 1; }));

    StopThread(thread);
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    EXPECT_EQ(FQueue->PendingCount(), 0u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FSink.Calls().empty());
}

// Steps of an hour: only the stop can end this wait in time.
TEST_F(CheckTest, StopCutsTheWait)
{
    auto hourSteps = std::make_shared<TimedStepWaiter>(std::chrono::hours(1));
    MailThread *thread = Start(Info(), 1, MailThreadOptions{hourSteps});
    ASSERT_TRUE(WaitUntil([&] { return FSink.Calls().size() == 3; }));

    StopThread(thread);
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(FSink.Calls().size(), 3u);
    EXPECT_EQ(FServer.ConnectionCount(), 1u);
}

}  // namespace
