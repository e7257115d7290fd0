// SPDX-License-Identifier: GPL-3.0-or-later
// A TLS port against peers that do not complete a handshake: what the check
// reports, that it says nothing of POP3 to them, that a stop cuts the handshake
// short, and that no descriptor stays open. Checks against servers that do
// speak TLS are in TlsHostileServerTest.cpp and tests/dovecot.
#include "mail/Pop3.h"
#include "mail/ResultCodes.h"
#include "mail/WsaError.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using S = ScriptedPop3Server;

namespace {

constexpr auto kBound = 20s;
constexpr uint8_t kTlsHandshakeRecord = 0x16;

// A session for the server's port, which it takes for a TLS port.
void PointAtTlsPort(TPOP3 &pop, uint16_t port, int32_t timeoutMs)
{
    mailInfo settings = TestMailbox(port);
    settings.timeout = timeoutMs;
    pop.SetSettings(settings);
    pop.SetTlsPorts({port});
}

TEST(TlsPort, APeerThatDoesNotCompleteTheHandshakeFailsTheConnectStep)
{
    struct Case {
        const char *name;
        S::Script script;
        int32_t code;
        bool hearsTheClient;  // false: the server resets before the client says anything
    };
    const Case cases[] = {
        // A plain POP3 server: its greeting is no TLS record.
        {"plain greeting", Replies({"+OK ready", "+OK", "+OK", "+OK 0 0", "+OK"}), pop3code::kTlsFailed, true},
        {"closes at once", {S::Close()}, pop3code::kTlsFailed, true},
        {"garbage", {S::Reply(std::string(200, '\x16'))}, pop3code::kTlsFailed, true},
        // Socket failures keep their numbers, as on a plain port.
        {"silence", {S::Silence()}, wsa::kTimedOut, true},
        {"reset", {S::Reset()}, wsa::kConnectionReset, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S server(c.script);
        const int before = OpenDescriptorCount();
        OnFreshThread([&] {
            TPOP3 pop;
            PointAtTlsPort(pop, server.Port(), 300);
            const CheckOutcome outcome = RunCheck(pop);
            EXPECT_EQ(outcome.code, c.code);
            EXPECT_EQ(outcome.steps, 1);
            EXPECT_TRUE(server.WaitUntilIdle(kBound));
            EXPECT_EQ(OpenDescriptorCount(), before);
        });
        // The client opened with a TLS handshake and never spoke POP3.
        if (!c.hearsTheClient)
            continue;
        const std::string sent = server.Received(0);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(static_cast<uint8_t>(sent[0]), kTlsHandshakeRecord);
        EXPECT_EQ(sent.find("USER"), std::string::npos);
    }
}

// The port rule looks at the port connected to, that is its low 16 bits.
TEST(TlsPort, ThePortConnectedToDecidesAndOtherPortsStayPlain)
{
    S server(Replies({"+OK ready", "+OK", "+OK", "+OK 0 0", "+OK"}));
    struct Case {
        int32_t port;
        std::vector<uint16_t> tlsPorts;
        int32_t code;
    };
    const Case cases[] = {
        {server.Port(), {server.Port()}, pop3code::kTlsFailed},
        {65536 + server.Port(), {server.Port()}, pop3code::kTlsFailed},
        {server.Port(), {static_cast<uint16_t>(server.Port() + 1)}, pop3code::kOk},
        {server.Port(), {}, pop3code::kOk},
    };
    for (const Case &c : cases) {
        TPOP3 pop;
        mailInfo settings = TestMailbox(c.port);
        pop.SetSettings(settings);
        pop.SetTlsPorts(c.tlsPorts);
        EXPECT_EQ(RunCheck(pop).code, c.code) << c.port;
    }
    // Without a rule of the test's, only 995 speaks TLS: the server's port is plain.
    TPOP3 pop;
    pop.SetSettings(TestMailbox(server.Port()));
    EXPECT_EQ(RunCheck(pop).code, pop3code::kOk);
}

TEST(TlsPort, AStopDuringTheHandshakeEndsTheCheckAtOnce)
{
    S server({S::Silence()});
    TPOP3 pop;
    PointAtTlsPort(pop, server.Port(), kMailTimeoutMs);  // the full 30-second receive time-out
    const int before = OpenDescriptorCount();
    auto check = std::async(std::launch::async, [&] { return RunCheck(pop); });
    // The client hello has arrived: the check waits in the handshake.
    bool helloSent = false;
    for (auto until = std::chrono::steady_clock::now() + kBound;
         !(helloSent = !server.Received(0).empty()) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(helloSent);
    pop.Abort();
    ASSERT_EQ(check.wait_for(kBound), std::future_status::ready);
    const CheckOutcome outcome = check.get();
    EXPECT_EQ(outcome.code, wsa::kInterrupted);
    EXPECT_EQ(outcome.steps, 1);
    EXPECT_TRUE(server.WaitUntilIdle(kBound));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

}  // namespace
