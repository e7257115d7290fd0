// SPDX-License-Identifier: GPL-3.0-or-later
// The soak test's server on its own, with a POP3 session of the program as
// its client: correct checks with the faults off, every kind of fault with
// them on, and no connection left open either way.

#include "mail/Pop3.h"
#include "mail/Pop3Check.h"
#include "mail/ResultCodes.h"
#include "mail/WsaError.h"
#include "tests/support/EventWait.h"
#include "tests/support/FaultPop3Server.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace std::chrono_literals;

// Short, so that a silent connection ends its check at once.
constexpr int32_t kReceiveTimeoutMs = 50;

TPOP3 &SessionFor(TPOP3 &session, const FaultPop3Server &server)
{
    mailInfo info = TestMailbox(server.Port());
    info.timeout = kReceiveTimeoutMs;
    session.SetSettings(info);
    return session;
}

TEST(FaultPop3ServerTest, WithFaultsOffEveryCheckSucceedsAndFindsTheNewLetters)
{
    FaultPop3Server server({.seed = 7, .faultPercent = 100, .newLettersPercent = 100});
    server.SetFaults(false);
    TPOP3 session;
    SessionFor(session, server);
    int32_t letters = 0;
    for (int check = 0; check < 5; ++check) {
        SCOPED_TRACE(check);
        ASSERT_EQ(RunPop3Check(session), pop3code::kOk);
        // Every STAT brings new letters, and only they are new after a mark.
        EXPECT_GT(session.LetterCount(), letters);
        EXPECT_EQ(session.NewCount(), session.LetterCount() - letters);
        letters = session.LetterCount();
        session.MarkRead();
    }
    EXPECT_EQ(server.Accepted(), 5u);
    EXPECT_EQ(server.Completed(), 5u);
    for (std::size_t kind = 1; kind < FaultPop3Server::kFaultKinds; ++kind)
        EXPECT_EQ(server.WithFault(static_cast<FaultPop3Server::Fault>(kind)), 0u);
    EXPECT_TRUE(PollUntil([&] { return server.OpenConnections() == 0; }));
}

// With a fault drawn for every connection, each kind is sent, the checks it
// meets fail the way the client reports them (a time-out, a reset, a reply it
// does not know), and every check ends.
TEST(FaultPop3ServerTest, WithFaultsOnEveryKindIsSentAndEveryCheckEnds)
{
    constexpr int kChecks = 300;
    FaultPop3Server server({.seed = 11, .faultPercent = 100, .newLettersPercent = 50,
                            .tricklePause = 1ms});
    TPOP3 session;
    SessionFor(session, server);
    std::set<int32_t> codes;
    for (int check = 0; check < kChecks; ++check)
        codes.insert(RunPop3Check(session));

    EXPECT_EQ(server.Accepted(), static_cast<std::size_t>(kChecks));
    for (std::size_t kind = 1; kind < FaultPop3Server::kFaultKinds; ++kind) {
        const auto fault = static_cast<FaultPop3Server::Fault>(kind);
        EXPECT_GT(server.WithFault(fault), 0u) << FaultPop3Server::Name(fault);
    }
    for (const int32_t code : {wsa::kTimedOut, wsa::kConnectionReset, pop3code::kUnknownReply})
        EXPECT_TRUE(codes.contains(code)) << code;
    // A fault drawn for a reply the check never reached leaves it good.
    EXPECT_TRUE(codes.contains(pop3code::kOk));
    EXPECT_TRUE(PollUntil([&] { return server.OpenConnections() == 0; }));
}

}  // namespace
