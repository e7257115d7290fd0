// SPDX-License-Identifier: GPL-3.0-or-later
// A check whose host lookup hangs: new settings and a check-now give the
// lookup up and check again at once, a stop ends the thread at once, and the
// lookups given up never hold more than the connection limit's places.
#include "tests/check/CheckTestSupport.h"

#include "mail/HostLookup.h"
#include "tests/support/HangingLookup.h"

#include <QCoreApplication>

namespace {

class LookupTest : public CheckTest {
protected:
    void TearDown() override
    {
        CheckTest::TearDown();
        // The lookups given up end by themselves once the resolver answers.
        EXPECT_TRUE(PollUntil([] { return HostLookup::RunningHelpers() == 0; }));
    }

    mailInfo HangingInfo() const
    {
        mailInfo info = Info();
        info.host = kHangingHost;
        return info;
    }
};

TEST_F(LookupTest, NewSettingsDuringAHangingLookupCheckTheNewHostAtOnce)
{
    HangingLookups hanging;
    MailThread *thread = Start(HangingInfo());
    ASSERT_TRUE(hanging.WaitForHanging(1, kLimit));

    thread->ApplySettings(Info(), false);
    ASSERT_TRUE(WaitParkedAt(0));
    // The lookup of the old host still hangs; the check did not wait for it,
    // and showed nothing of it.
    EXPECT_EQ(hanging.Hanging(), 1);
    EXPECT_EQ(FServer.ConnectionCount(), 1u);
    ASSERT_EQ(FSink.Calls().size(), 3u);
    EXPECT_EQ(FSink.Calls()[1], SinkCall::Row(1, statustext::Checked(), 0, 2, "Box"));
    EXPECT_EQ(thread->LastCode(), 0);
}

TEST_F(LookupTest, CheckNowDuringAHangingLookupLooksUpAgainAtOnce)
{
    HangingLookups hanging;
    MailThread *thread = Start(HangingInfo());
    ASSERT_TRUE(hanging.WaitForHanging(1, kLimit));

    thread->CheckNow();
    EXPECT_TRUE(hanging.WaitForHanging(2, kLimit));
    // Nothing of the check given up is shown.
    QCoreApplication::processEvents();
    EXPECT_TRUE(FSink.Calls().empty());
}

// Quitting stays instant: the thread ends while its lookup still hangs.
TEST_F(LookupTest, StopEndsTheThreadDuringAHangingLookup)
{
    HangingLookups hanging;
    MailThread *thread = Start(HangingInfo());
    ASSERT_TRUE(hanging.WaitForHanging(1, kLimit));

    StopThread(thread);
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    EXPECT_EQ(hanging.Hanging(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FSink.Calls().empty());
}

// Each lookup given up keeps its place until it ends: with two places, a
// third lookup waits in line, and a stop ends that wait at once too.
TEST_F(LookupTest, LookupsGivenUpHoldTheirPlacesAmongTheConnections)
{
    HangingLookups hanging;
    auto limit = std::make_shared<ConnectionLimit>(2);
    MailThreadOptions options{FSteps};
    options.connections = limit;
    MailThread *thread = Start(HangingInfo(), 1, options);
    ASSERT_TRUE(hanging.WaitForHanging(1, kLimit));
    thread->CheckNow();
    ASSERT_TRUE(hanging.WaitForHanging(2, kLimit));

    thread->CheckNow();
    EXPECT_TRUE(PollUntil([&] { return limit->Waiting() == 1; }));
    EXPECT_EQ(hanging.Hanging(), 2);
    EXPECT_EQ(limit->InUse(), 2u);

    StopThread(thread);
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    EXPECT_EQ(limit->Waiting(), 0u);
}

}  // namespace
