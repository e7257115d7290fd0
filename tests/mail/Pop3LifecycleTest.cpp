// SPDX-License-Identifier: GPL-3.0-or-later
// A session over many checks and from other threads: descriptors, the
// thread's last error, Abort().
#include "mail/Clientsocket.h"
#include "mail/Pop3.h"
#include "mail/WsaError.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/ConnectHold.h"
#include "tests/support/LoopbackPorts.h"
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

// Far longer than any step against the loopback takes, far shorter than a hang.
constexpr auto kBound = 20s;

S::Script OneNewLetter()
{
    return {S::Reply("+OK ready\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK\r\n"),
            S::Reply("+OK 1 10\r\n"), S::Reply("+OK 1 u1\r\n"), S::Reply("+OK bye\r\n")};
}

TEST(Pop3Lifecycle, AThousandChecksLeaveNoDescriptorBehind)
{
    S server(OneNewLetter());
    const int before = OpenDescriptorCount();
    TPOP3 pop;
    pop.SetSettings(TestMailbox(server.Port()));
    int failed = 0;
    for (int i = 0; i < 1000; ++i)
        failed += RunCheck(pop).code != 0;
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(pop.LetterCount(), 1);
    EXPECT_EQ(pop.NewCount(), 1);
    EXPECT_EQ(server.ConnectionCount(), 1000u);
    // The session lives on, and no socket of its checks is open.
    ASSERT_TRUE(server.WaitUntilIdle(kBound));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// Between checks the server holds no session of ours, whether the check
// failed or not; only a check that succeeded said QUIT.
TEST(Pop3Lifecycle, EveryCheckClosesItsConnectionWhateverItsResult)
{
    const std::string login = "CAPA\r\nUSER user\r\nPASS secret\r\n";
    struct Case {
        const char *name;
        S::Script script;
        int32_t code;
        std::string sent;
    };
    const Case cases[] = {
        {"success", OneNewLetter(), 0, login + "STAT\r\nUIDL 1\r\nQUIT\r\n"},
        {"greeting refused", Replies({"-ERR busy"}), 101, ""},
        {"password refused", Replies({"+OK", "+OK", "-ERR no"}), 1012, login},
        {"STAT counts not numbers", Replies({"+OK", "+OK", "+OK", "+OK x y"}), 100,
         login + "STAT\r\n"},
        {"UIDL refused", Replies({"+OK", "+OK", "+OK", "+OK 3 30", "-ERR no such message"}), 1014,
         login + "STAT\r\nUIDL 3\r\n"},
        {"silence after PASS", {S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Silence()}, 10060,
         login},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S server(c.script);
        const int before = OpenDescriptorCount();
        OnFreshThread([&] {
            TPOP3 pop;
            mailInfo settings = TestMailbox(server.Port());
            settings.timeout = 200;  // the silent server's time-out
            pop.SetSettings(settings);
            EXPECT_EQ(RunCheck(pop).code, c.code);
            // The session is still there: its check closed the connection.
            EXPECT_TRUE(server.WaitUntilIdle(kBound));
            EXPECT_EQ(OpenDescriptorCount(), before);
        });
        EXPECT_EQ(server.Received(0), c.sent);
    }
}

// Steps run one by one, outside a check, leave their socket open: the next
// Connect closes it, and so does the end of the session.
TEST(Pop3Lifecycle, ConnectAndTheEndOfTheSessionCloseASocketLeftOpen)
{
    S server({S::Reply("+OK\r\n")});
    const int before = OpenDescriptorCount();
    {
        TPOP3 pop;
        pop.SetSettings(TestMailbox(server.Port()));
        ASSERT_EQ(pop.Connect(), 0);
        ASSERT_EQ(pop.Connect(), 0);
        ASSERT_TRUE(server.WaitForConnections(2, kBound));
        ASSERT_TRUE(server.WaitUntilOpenAtMost(1, kBound));
        EXPECT_EQ(OpenDescriptorCount(), before + 2);  // ours and the server's end of it
    }
    ASSERT_TRUE(server.WaitUntilIdle(kBound));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(Pop3Lifecycle, AnOrderlyCloseReportsTheLastFailureOfTheThread)
{
    // The same thread, the same session: a time-out in one check, then a
    // server that closes after the greeting. Nothing fails in the second
    // check, so its code is the number recorded by the first.
    S silent({S::Silence()});
    S closing({S::Reply("+OK\r\n"), S::Close()});
    OnFreshThread([&] {
        TPOP3 pop;
        mailInfo settings = TestMailbox(silent.Port());
        settings.timeout = 200;
        pop.SetSettings(settings);
        EXPECT_EQ(RunCheck(pop).code, 10060);
        pop.SetSettings(TestMailbox(closing.Port()));
        const CheckOutcome outcome = RunCheck(pop);
        EXPECT_EQ(outcome.code, 10060);
        EXPECT_EQ(outcome.steps, 2);
    });
}

TEST(Pop3Lifecycle, AFailedCheckKeepsTheCountsOfTheLastCheckThatReachedThem)
{
    S server(OneNewLetter());
    server.QueueScript(OneNewLetter());
    server.QueueScript({S::Reply("+OK\r\n"), S::Reply("-ERR\r\n")});
    server.QueueScript({S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK\r\n"),
                        S::Reply("+OK 7 x\r\n")});
    OnFreshThread([&] {
        TPOP3 pop;
        pop.SetSettings(TestMailbox(server.Port()));
        EXPECT_EQ(RunCheck(pop).code, 0);
        EXPECT_EQ(RunCheck(pop).code, 1011);
        EXPECT_EQ(pop.LetterCount(), 1);
        EXPECT_EQ(pop.NewCount(), 1);
        EXPECT_EQ(RunCheck(pop).code, 100);  // garbage counts
        EXPECT_EQ(pop.LetterCount(), 1);
        EXPECT_EQ(pop.NewCount(), 1);
        pop.ClearCount();
        EXPECT_EQ(pop.LetterCount(), 0);
    });
}

TEST(Pop3Lifecycle, MarkReadNeverMovesTheLetterBackwards)
{
    // The newest id seen is "b5"; letters set by the window before marking.
    struct Case {
        std::string letter, afterMark;
    };
    const Case cases[] = {
        // "c" is the hexadecimal 0xc, below 0xb5; "g" is no hexadecimal digit.
        {"0", "b5"}, {"a9", "b5"}, {"b4", "b5"}, {"b5", "b5"}, {"b6", "b6"}, {"c", "b5"}, {"g", "g"},
        {"b50", "b50"},
    };
    S server(OneNewLetter());
    server.SetScript({S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK\r\n"),
                      S::Reply("+OK 1 10\r\n"), S::Reply("+OK 1 b5\r\n"), S::Reply("+OK\r\n")});
    TPOP3 pop;
    mailInfo settings = TestMailbox(server.Port());
    pop.SetSettings(settings);
    ASSERT_EQ(RunCheck(pop).code, 0);
    ASSERT_EQ(pop.NewCount(), 1);
    for (const Case &c : cases) {
        settings.letter = c.letter;
        pop.SetSettings(settings);
        pop.MarkRead();
        EXPECT_EQ(pop.NewCount(), 0);
        EXPECT_EQ(pop.GetSettings().letter, c.afterMark) << c.letter;
    }
    // The newest id stays that of the last check that found the newest letter
    // new; a check that finds it old leaves it alone.
    settings.letter = "b9";
    pop.SetSettings(settings);
    ASSERT_EQ(RunCheck(pop).code, 0);
    EXPECT_EQ(pop.NewCount(), 0);
    settings.letter = "a";
    pop.SetSettings(settings);
    pop.MarkRead();
    EXPECT_EQ(pop.GetSettings().letter, "b5");
}

TEST(Pop3Lifecycle, AFreshSessionMarksNothing)
{
    TPOP3 pop;
    EXPECT_EQ(pop.GetSettings().letter, "0");
    EXPECT_EQ(pop.LetterCount(), 0);
    EXPECT_EQ(pop.NewCount(), 0);
    pop.MarkRead();
    EXPECT_EQ(pop.GetSettings().letter, "0");
}

TEST(Pop3Lifecycle, AbortCutsAWaitOnASilentServerShort)
{
    S server({S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Silence()});
    TPOP3 pop;
    pop.SetSettings(TestMailbox(server.Port()));  // the full 30-second receive time-out
    auto check = std::async(std::launch::async, [&] { return RunCheck(pop); });
    ASSERT_TRUE(server.WaitForConnections(1, kBound));
    pop.Abort();
    ASSERT_EQ(check.wait_for(kBound), std::future_status::ready);
    const CheckOutcome outcome = check.get();
    EXPECT_EQ(outcome.code, wsa::kInterrupted);
    EXPECT_LE(outcome.steps, 3);
    // Every later check fails at once, without a connection.
    EXPECT_EQ(RunCheck(pop).code, wsa::kInterrupted);
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST(Pop3Lifecycle, AbortBeforeConnectMeansNoConnectionAttempt)
{
    // A connection attempt would be refused with 10061.
    RefusingPort refusing;
    TClientSocks client;
    client.Abort();
    EXPECT_FALSE(client.Connect(refusing.Port(), "127.0.0.1", kMailTimeoutMs));
    EXPECT_EQ(client.ErrorCode(), wsa::kInterrupted);
}

TEST(Pop3Lifecycle, AbortCutsAPendingConnectShort)
{
    UnansweringPort target;
    TClientSocks client;
    auto connecting = std::async(std::launch::async, [&] {
        const bool connected = client.Connect(target.Port(), "127.0.0.1", kMailTimeoutMs);
        return std::pair{connected, client.ErrorCode()};
    });
    EXPECT_TRUE(WaitForPendingConnects(target.Port(), 1, kBound))
        << "the connect never waited; the test proves nothing";
    client.Abort();
    ASSERT_EQ(connecting.wait_for(kBound), std::future_status::ready);
    const auto [connected, error] = connecting.get();
    EXPECT_FALSE(connected);
    EXPECT_EQ(error, wsa::kInterrupted);
}

// The abort lands after the client's last look at its flag before the attempt
// and before the attempt has begun, when a shutdown() cannot reach it: the
// attempt must end at once all the same, not after the system's connect time-out.
TEST(Pop3Lifecycle, AbortJustBeforeTheConnectAttemptEndsIt)
{
    UnansweringPort target;
    ConnectHold hold(target.Port());
    TClientSocks client;
    auto connecting = std::async(std::launch::async, [&] {
        const bool connected = client.Connect(target.Port(), "127.0.0.1", kMailTimeoutMs);
        return std::pair{connected, client.ErrorCode()};
    });
    ASSERT_TRUE(hold.WaitUntilHeld(kBound));
    client.Abort();
    hold.Release();
    ASSERT_EQ(connecting.wait_for(kBound), std::future_status::ready);
    const auto [connected, error] = connecting.get();
    EXPECT_FALSE(connected);
    EXPECT_EQ(error, wsa::kInterrupted);
}

}  // namespace
