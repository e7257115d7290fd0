// SPDX-License-Identifier: GPL-3.0-or-later
// Mailboxes that share a connection limit: no more connections under way at
// once than its places, the others waiting in line, and a stop ends a wait.
#include "tests/check/CheckTestSupport.h"

#include "mail/ConnectionLimit.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace {

constexpr std::size_t kPlaces = 2;
constexpr int kMailboxes = 5;

// The server greets nobody and holds every connection open, so no check
// ends and gives its place back.
TEST_F(CheckTest, ChecksBeyondTheLimitWaitForAPlace)
{
    FServer.SetScript({ScriptedPop3Server::Silence()});
    auto limit = std::make_shared<ConnectionLimit>(kPlaces);
    std::vector<MailThread *> threads;
    for (int row = 1; row <= kMailboxes; ++row) {
        MailThreadOptions options{FSteps};
        options.connections = limit;
        threads.push_back(Start(Info(), row, options));
    }
    ASSERT_TRUE(FServer.WaitForConnections(kPlaces, kLimit));
    ASSERT_TRUE(PollUntil([&] { return limit->Waiting() == kMailboxes - kPlaces; }));
    EXPECT_EQ(FServer.ConnectionCount(), kPlaces);
    EXPECT_EQ(limit->InUse(), kPlaces);

    // A stop ends the waits in line at once, and the connections too.
    for (MailThread *thread : threads)
        StopThread(thread);
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    EXPECT_EQ(limit->InUse(), 0u);
    EXPECT_EQ(limit->Waiting(), 0u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FSink.Calls().empty());
}

}  // namespace
