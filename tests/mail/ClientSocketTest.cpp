// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Clientsocket.h"
#include "mail/ResultCodes.h"
#include "mail/WsaError.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using S = ScriptedPop3Server;

namespace {

// The receive time-out in milliseconds handed to every Connect here; the drip test shows it bounds
// each wait for bytes, so 30000 leaves room for slow sends.
constexpr int32_t kTimeout = 30000;

// When ReceivedLength is positive the string takes exactly that many bytes, which keeps any NUL;
// otherwise the bytes are read as a C string, which is how a failed receive shows as "0".
std::string Received(TClientSocks &client)
{
    const char *bytes = client.ReceiveData();
    return client.ReceivedLength() > 0 ? std::string(bytes, client.ReceivedLength()) : std::string(bytes);
}

// However the server's bytes arrive, each receive hands out one line, line end
// included, and keeps what follows for the next.
TEST(ClientSocket, EachReceiveIsOneLineHoweverTheBytesArrive)
{
    const std::string longLine = "+OK " + std::string(160, 'g') + "\r\n";
    // Four bytes of "+OK ", kMaxReplyLength - 6 of "g" and two of "\r\n" make exactly
    // kMaxReplyLength bytes, the longest line still taken.
    const std::string longest = "+OK " + std::string(TClientSocks::kMaxReplyLength - 6, 'g') + "\r\n";
    struct Case {
        const char *name;
        S::Action sent;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"longer than a hundred bytes", S::Reply(longLine), {longLine}},
        {"the longest line taken", S::Reply(longest), {longest}},
        {"split over two sends", S::Split({"+O", "K ready\r\n"}), {"+OK ready\r\n"}},
        {"a byte at a time", S::Drip("+OK slow\r\n", 5ms), {"+OK slow\r\n"}},
        {"two lines in one send", S::Reply("+OK one\r\n+OK two\n"), {"+OK one\r\n", "+OK two\n"}},
        {"a line end in the next send", S::Split({"+OK one\r\n+OK t", "wo\r\n"}), {"+OK one\r\n", "+OK two\r\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S server({c.sent});
        TClientSocks client;
        ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
        for (const std::string &line : c.lines) {
            EXPECT_EQ(Received(client), line);
            // The length counts the line end too: "+OK one\r\n" is 9 bytes, "+OK two\n" is 8.
            EXPECT_EQ(client.ReceivedLength(), static_cast<int32_t>(line.size()));
        }
    }
}

// A drip whose whole takes longer than the receive time-out: the time-out
// bounds each wait for bytes, not the line.
TEST(ClientSocket, TheReceiveTimeOutBoundsEachWaitNotTheWholeLine)
{
    // Shorter than the whole drip, yet far longer than any single 150 ms gap between bytes.
    constexpr int32_t kShortTimeout = 1000;
    const std::string line = "+OK drip\r\n";
    S server({S::Drip(line, 150ms)});  // nine pauses: 1.35 s in all
    TClientSocks client;
    ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kShortTimeout));
    EXPECT_EQ(Received(client), line);
}

TEST(ClientSocket, ALineLongerThanTheLongestTakenFailsWithItsOwnCode)
{
    // 4 + kMaxReplyLength + 2 bytes, six past the longest line taken, so the failure is the text
    // "0", length -1 and kReplyTooLong.
    const std::string tooLong = "+OK " + std::string(TClientSocks::kMaxReplyLength, 'g') + "\r\n";
    S server({S::Reply(tooLong)});
    TClientSocks client;
    ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
    EXPECT_STREQ(client.ReceiveData(), "0");
    EXPECT_EQ(client.ReceivedLength(), -1);
    EXPECT_EQ(client.ErrorCode(), pop3code::kReplyTooLong);
}

// A line too long to take can be skipped: the line after it is read as usual,
// however many receives the long one takes.
TEST(ClientSocket, ALineTooLongIsSkippedUpToItsLineEnd)
{
    // Three times the longest line, so the skip must go on through bytes that one receive cannot
    // hold.
    const std::string tooLong = "1 " + std::string(3 * TClientSocks::kMaxReplyLength, 'g') + "\r\n";
    struct Case {
        const char *name;
        S::Action sent;
    };
    // The second case cuts off only the "\n", so the first send ends on a lone "\r" and the line
    // end arrives with the next line; the third is kMaxReplyLength bytes plus "\n", one byte past
    // the longest taken.
    const Case cases[] = {
        {"one send", S::Reply(tooLong + "2 next\r\n")},
        {"the line end alone in the last send",
         S::Split({tooLong.substr(0, tooLong.size() - 1), "\n2 next\r\n"}, 20ms)},
        {"the line end just past the longest taken",
         S::Reply(std::string(TClientSocks::kMaxReplyLength, 'h') + "\n2 next\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S server({c.sent});
        TClientSocks client;
        ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
        EXPECT_STREQ(client.ReceiveData(), "0");
        EXPECT_EQ(client.ErrorCode(), pop3code::kReplyTooLong);
        // The skip succeeds only on reaching the line end, after which the next receive starts at
        // the following line.
        ASSERT_TRUE(client.SkipLongLine());
        EXPECT_EQ(Received(client), "2 next\r\n");
    }
}

TEST(ClientSocket, APeerThatClosesWithinTheLineSkippedEndsTheSkip)
{
    // Twice the longest line with no line end at all, so the close comes while the skip is still
    // looking for one.
    S server({S::Reply(std::string(2 * TClientSocks::kMaxReplyLength, 'g')), S::Close()});
    // A fresh thread has no earlier failure, so the orderly close can report error 0 rather than a
    // leftover code from another test.
    OnFreshThread([&] {
        TClientSocks client;
        ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
        EXPECT_STREQ(client.ReceiveData(), "0");
        const std::string line = "QUIT\r\n";
        // As the reset case below notes, the scripted server moves on to its next step once the
        // client has sent a line; here that step is the close.
        ASSERT_TRUE(client.SendData(line.data(), static_cast<int32_t>(line.size())));
        // A close inside the skipped line ends the skip with false and the length and error of an
        // orderly close, 0 and 0.
        EXPECT_FALSE(client.SkipLongLine());
        EXPECT_EQ(client.ReceivedLength(), 0);
        EXPECT_EQ(client.ErrorCode(), 0);
    });
}

// The bytes before an orderly close are a last line of their own; then the close shows.
TEST(ClientSocket, AnUnfinishedLineBeforeACloseIsTheLastLine)
{
    S server({S::Reply("+OK one\r\n+OK bye"), S::Close()});
    OnFreshThread([&] {
        TClientSocks client;
        ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
        EXPECT_EQ(Received(client), "+OK one\r\n");
        const std::string line = "QUIT\r\n";
        ASSERT_TRUE(client.SendData(line.data(), static_cast<int32_t>(line.size())));
        EXPECT_EQ(Received(client), "+OK bye");
        // Once the unfinished line has been handed out, the next receive shows the close itself.
        EXPECT_STREQ(client.ReceiveData(), "0");
        EXPECT_EQ(client.ReceivedLength(), 0);
        EXPECT_EQ(client.ErrorCode(), 0);
    });
}

// What one connection's server sent past the line taken is not read as the
// next connection's reply.
TEST(ClientSocket, BytesReadAheadGoWithTheirConnection)
{
    S first({S::Reply("+OK first\r\n+OK left over\r\n")});
    S second({S::Reply("+OK second\r\n")});
    TClientSocks client;
    ASSERT_TRUE(client.Connect(first.Port(), "127.0.0.1", kTimeout));
    EXPECT_EQ(Received(client), "+OK first\r\n");
    // Connecting the same object again drops "+OK left over" from the first server, so the
    // greeting read is the second server's.
    ASSERT_TRUE(client.Connect(second.Port(), "127.0.0.1", kTimeout));
    EXPECT_EQ(Received(client), "+OK second\r\n");
}

TEST(ClientSocket, SendsTheBytesItIsGiven)
{
    S server({S::Reply("+OK\r\n"), S::Reply("+OK\r\n")});
    {
        TClientSocks client;
        ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
        EXPECT_EQ(Received(client), "+OK\r\n");
        // The length form of the constructor keeps the NUL, giving 10 bytes: "USER ", 0xE8, NUL,
        // "x", "\r\n".
        const std::string bytes("USER \xe8\0x\r\n", 10);
        ASSERT_TRUE(client.SendData(bytes.data(), static_cast<int32_t>(bytes.size())));
        // A zero-length send succeeds and adds nothing, as the server's record of exactly those 10
        // bytes shows.
        ASSERT_TRUE(client.SendData("", 0));
        EXPECT_EQ(Received(client), "+OK\r\n");
    }
    // Waited on after the client is gone, so the server has recorded all it received before it is
    // read.
    ASSERT_TRUE(server.WaitUntilIdle(10s));
    EXPECT_EQ(server.Received(0), std::string("USER \xe8\0x\r\n", 10));
}

TEST(ClientSocket, HostsAreNamesOrDottedAddressesAndThePortKeepsItsLow16Bits)
{
    S one({S::Reply("+OK one\r\n")});
    S two({S::Reply("+OK two\r\n")}, "127.0.0.2");
    struct Case {
        const char *host;
        int32_t port;
        const S &server;
        std::string greeting;
    };
    // Only the low 16 bits of the port count: 65536 + p and 3 * 65536 + p both reach port p.
    const Case cases[] = {
        {"127.0.0.1", one.Port(), one, "+OK one\r\n"},
        {"localhost", one.Port(), one, "+OK one\r\n"},
        {"127.0.0.2", two.Port(), two, "+OK two\r\n"},
        {"127.0.0.1", 65536 + one.Port(), one, "+OK one\r\n"},
        {"127.0.0.2", 3 * 65536 + two.Port(), two, "+OK two\r\n"},
    };
    for (const Case &c : cases) {
        TClientSocks client;
        ASSERT_TRUE(client.Connect(c.port, c.host, kTimeout)) << c.host << ":" << c.port;
        EXPECT_EQ(Received(client), c.greeting) << c.host << ":" << c.port;
    }
    EXPECT_EQ(one.ConnectionCount(), 3u);
    EXPECT_EQ(two.ConnectionCount(), 2u);
}

TEST(ClientSocket, AHostThatDoesNotResolveFailsWith102BeforeAnyConnection)
{
    // An empty string and a null pointer fail like a name that does not resolve.
    for (const char *host : {"nonexistent.invalid", "bad host name", "", static_cast<const char *>(nullptr)}) {
        OnFreshThread([&] {
            TClientSocks client;
            EXPECT_FALSE(client.Connect(110, host, kTimeout));
            EXPECT_EQ(client.ErrorCode(), 102);
            // The thread's last error is the resolver's own number, as after gethostbyname().
            EXPECT_EQ(wsa::LastError(), wsa::kHostNotFound);
        });
    }
}

TEST(ClientSocket, ARefusedConnectionIs10061)
{
    RefusingPort refusing;
    TClientSocks client;
    EXPECT_FALSE(client.Connect(refusing.Port(), "127.0.0.1", kTimeout));
    // 10061 is the Winsock number for a refused connection.
    EXPECT_EQ(client.ErrorCode(), 10061);
}

TEST(ClientSocket, NothingReceivedGivesTheTextZeroWithTheCause)
{
    struct Case {
        const char *name;
        S::Script script;
        int32_t timeoutMs;
        // 0 for an orderly close, -1 when the receive failed; the error is the Winsock number for
        // a reset (10054) or a time-out (10060).
        int32_t length;
        int32_t error;
    };
    // The server resets once the client has sent a line: a reset right at
    // accept can reach the client before its connect has seen the connection
    // stand, and fail the connect instead of the receive.
    const Case cases[] = {
        {"orderly close", {S::Close()}, kTimeout, 0, 0},
        {"reset", {S::Reply(""), S::Reset()}, kTimeout, -1, 10054},
        {"silence", {S::Silence()}, 200, -1, 10060},
    };
    // Sent before the receive so that the script moves on to its close, reset or silence.
    const std::string line = "NOOP\r\n";
    for (const Case &c : cases) {
        S server(c.script);
        OnFreshThread([&] {
            TClientSocks client;
            // The silent case uses 200 ms so that the receive times out quickly.
            ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", c.timeoutMs)) << c.name;
            ASSERT_TRUE(client.SendData(line.data(), static_cast<int32_t>(line.size()))) << c.name;
            EXPECT_STREQ(client.ReceiveData(), "0") << c.name;
            EXPECT_EQ(client.ReceivedLength(), c.length) << c.name;
            EXPECT_EQ(client.ErrorCode(), c.error) << c.name;
        });
    }
}

TEST(ClientSocket, AnOrderlyCloseReportsTheThreadsLastFailure)
{
    RefusingPort refusing;
    S server({S::Close()});
    OnFreshThread([&] {
        TClientSocks failing;
        EXPECT_FALSE(failing.Connect(refusing.Port(), "127.0.0.1", kTimeout));
        TClientSocks client;  // another object, the same thread
        ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
        EXPECT_STREQ(client.ReceiveData(), "0");
        EXPECT_EQ(client.ReceivedLength(), 0);
        // The failed connect belonged to another object, so the code an orderly close reports is
        // kept per thread, not per object.
        EXPECT_EQ(client.ErrorCode(), 10061);
    });
}

TEST(ClientSocket, TheLastFailureOutlivesLaterSuccesses)
{
    RefusingPort refusing;
    S server({S::Reply("+OK\r\n"), S::Reply("+OK\r\n")});
    TClientSocks client;
    EXPECT_FALSE(client.Connect(refusing.Port(), "127.0.0.1", kTimeout));
    ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
    EXPECT_EQ(Received(client), "+OK\r\n");
    ASSERT_TRUE(client.SendData("X\r\n", 3));
    EXPECT_EQ(Received(client), "+OK\r\n");
    // The connect, two receives and a send that followed all succeeded, yet the earlier refusal is
    // still what ErrorCode gives.
    EXPECT_EQ(client.ErrorCode(), 10061);
}

TEST(ClientSocket, SendingOnAConnectionTheServerResetIs10054)
{
    // The reset is the script's step after the client's USER line.
    S server({S::Reply("+OK\r\n"), S::Reset()});
    TClientSocks client;
    ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
    EXPECT_EQ(Received(client), "+OK\r\n");
    ASSERT_TRUE(client.SendData("USER x\r\n", 8));
    EXPECT_STREQ(client.ReceiveData(), "0");  // the reset, reported once by the system...
    EXPECT_EQ(client.ErrorCode(), 10054);
    EXPECT_FALSE(client.SendData("PASS y\r\n", 8));  // ...and then as a broken pipe
    EXPECT_EQ(client.ErrorCode(), 10054);
}

TEST(ClientSocket, CallsWithoutAConnectionFailWithoutHarm)
{
    TClientSocks client;
    EXPECT_FALSE(client.SendData("QUIT\r\n", 6));
    // With no connection the send fails with 10009, the Winsock number for a bad socket.
    EXPECT_EQ(client.ErrorCode(), 10009);
    EXPECT_STREQ(client.ReceiveData(), "0");
    EXPECT_EQ(client.ReceivedLength(), -1);
    // A negative length is refused with kFault rather than the no-connection code, so the length
    // is judged first here.
    EXPECT_FALSE(client.SendData("x", -1));
    EXPECT_EQ(client.ErrorCode(), wsa::kFault);
}

}  // namespace
