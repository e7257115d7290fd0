// SPDX-License-Identifier: GPL-3.0-or-later
// Checks over implicit TLS against a server of the test's own, whose
// certificate this process trusts: replies of any length and cut into records
// of any size, sent apart or together, and servers that would keep a check
// going for ever.
#include "mail/Clientsocket.h"
#include "mail/Pop3.h"
#include "mail/ResultCodes.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestMailbox.h"
#include "tests/support/TlsPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 60s;
constexpr auto kShortLimit = 2s;
constexpr int32_t kLongReadMs = 10000;

const std::vector<std::string> kFullCheck = {"+OK ready\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 10\r\n",
                                             "+OK 1 a1\r\n", "+OK bye\r\n"};
const std::string kFullCheckSent = "CAPA\r\nUSER user\r\nPASS secret\r\nSTAT\r\nUIDL 1\r\nQUIT\r\n";

// One check of a session that takes the server's port for a TLS port and
// trusts its certificate; a check still running after kBound fails the test
// and is cut short.
CheckOutcome CheckOver(TlsPop3Server &server, std::chrono::milliseconds timeLimit = TClientSocks::kCheckTimeLimit)
{
    const ScopedTrust trust(server.CertificatePath());
    TPOP3 pop;
    mailInfo settings = TestMailbox(server.Port());
    settings.host = kLoopbackAddress;
    settings.timeout = kLongReadMs;
    pop.SetSettings(settings);
    pop.SetTlsPorts({server.Port()});
    pop.SetCheckTimeLimit(timeLimit);
    auto check = std::async(std::launch::async, [&] { return RunCheck(pop); });
    if (check.wait_for(kBound) != std::future_status::ready) {
        ADD_FAILURE() << "the check did not end";
        pop.Abort();
    }
    return check.get();
}

TEST(TlsHostileServer, RepliesComeWholeHoweverTheirRecordsAreCut)
{
    struct Case {
        const char *name;
        std::size_t recordSize;
        bool recordsApart;
    };
    const Case cases[] = {
        {"one record per reply", 0, false},
        {"records of three bytes in one send", 3, false},  // several records per socket read
        {"records of one byte, each sent apart", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TlsPop3Server::Options options;
        options.replies = kFullCheck;
        options.recordSize = c.recordSize;
        options.recordsApart = c.recordsApart;
        options.pause = 1ms;
        TlsPop3Server server(options);
        const CheckOutcome outcome = CheckOver(server);
        EXPECT_EQ(outcome.code, pop3code::kOk);
        EXPECT_EQ(outcome.letterCount, 1);
        EXPECT_EQ(outcome.newCount, 1);
        server.Stop();
        EXPECT_EQ(server.Received(), kFullCheckSent);
    }
}

// Several replies in one send, as TLS records: each command takes its own.
TEST(TlsHostileServer, RepliesThatCameTogetherAnswerOneCommandEach)
{
    TlsPop3Server::Options options;
    options.replies = {"+OK ready\r\n", "+OK\r\n+OK\r\n", "+OK 0 0\r\n", "+OK bye\r\n"};
    options.recordSize = 5;
    TlsPop3Server server(options);
    const CheckOutcome outcome = CheckOver(server);
    EXPECT_EQ(outcome.code, pop3code::kOk);
    EXPECT_EQ(outcome.letterCount, 0);
}

TEST(TlsHostileServer, LongRepliesAreOneLineUpToTheLongestTaken)
{
    struct Case {
        const char *name;
        std::string greeting;
        int32_t code;
    };
    const Case cases[] = {
        {"a provider's length", "+OK " + std::string(156, 'x') + "\r\n", pop3code::kOk},
        {"longer than the longest taken", "+OK " + std::string(TClientSocks::kMaxReplyLength, 'x') + "\r\n",
         pop3code::kReplyTooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TlsPop3Server::Options options;
        options.replies = kFullCheck;
        options.replies[0] = c.greeting;
        TlsPop3Server server(options);
        EXPECT_EQ(CheckOver(server).code, c.code);
    }
}

TEST(TlsHostileServer, ADrippingServerMeetsTheChecksTimeLimit)
{
    struct Case {
        const char *name;
        bool dripHandshake;
        std::size_t recordSize;
        int steps;
    };
    const Case cases[] = {
        {"a handshake a byte at a time", true, 0, 1},
        {"a greeting in records of one byte", false, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TlsPop3Server::Options options;
        options.replies = {"+OK " + std::string(TClientSocks::kMaxReplyLength, 'x') + "\r\n"};
        options.dripHandshake = c.dripHandshake;
        options.recordSize = c.recordSize;
        options.recordsApart = true;
        options.pause = 20ms;
        TlsPop3Server server(options);
        const CheckOutcome outcome = CheckOver(server, kShortLimit);
        EXPECT_EQ(outcome.code, pop3code::kCheckTooLong);
        EXPECT_EQ(outcome.steps, c.steps);
        EXPECT_EQ(server.Handshakes(), c.dripHandshake ? 0u : 1u);
    }
}

// A server that asks for a new handshake instead of greeting, and again after
// each: the client refuses the first, and the check ends well within its
// time limit.
TEST(TlsHostileServer, ARequestForANewHandshakeIsRefused)
{
    TlsPop3Server::Options options;
    options.renegotiate = true;
    TlsPop3Server server(options);
    const CheckOutcome outcome = CheckOver(server);
    EXPECT_EQ(outcome.code, pop3code::kTlsFailed);
    EXPECT_EQ(outcome.steps, 1);
    EXPECT_EQ(server.Handshakes(), 1u);
    EXPECT_EQ(server.Renegotiations(), 0u);
}

}  // namespace
