// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted server is itself a test fixture others rely on: these tests pin
// down what it does with a raw client socket.
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using S = ScriptedPop3Server;

namespace {

// A raw blocking client with a 10-second receive time-out, so a broken server
// fails the test instead of hanging it.
class RawClient {
public:
    RawClient(const std::string &address, uint16_t port)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const timeval limit{10, 0};
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
        FConnected = ::connect(FFd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0;
    }
    ~RawClient() { ::close(FFd); }

    bool Connected() const { return FConnected; }
    void Send(const std::string &bytes) { ASSERT_EQ(::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    // One recv(): the bytes, or "<eof>" / "<errno N>".
    std::string ReceiveOnce()
    {
        char buffer[1024];
        const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
        if (n > 0)
            return std::string(buffer, static_cast<std::size_t>(n));
        return n == 0 ? "<eof>" : "<errno " + std::to_string(errno) + ">";
    }
    // Reads until the peer closes (or fails); all bytes.
    std::string ReceiveAll()
    {
        std::string all;
        for (std::string piece = ReceiveOnce(); piece != "<eof>" && piece.rfind("<errno", 0) != 0;
             piece = ReceiveOnce())
            all += piece;
        return all;
    }

private:
    int FFd = -1;
    bool FConnected = false;
};

TEST(ScriptedPop3Server, AnswersEachCommandLineWithTheNextActionAndRecordsEveryByte)
{
    S server({S::Reply("+OK hello\r\n"), S::Reply("+OK user\r\n"), S::Reply("+OK pass\r\n")});
    RawClient client(server.Address(), server.Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.ReceiveOnce(), "+OK hello\r\n");
    client.Send("USER a\r\n");
    EXPECT_EQ(client.ReceiveOnce(), "+OK user\r\n");
    client.Send("PASS b\r\n");
    EXPECT_EQ(client.ReceiveOnce(), "+OK pass\r\n");
    // The script is used up: one more line closes the connection in good order.
    client.Send("STAT\r\n");
    EXPECT_EQ(client.ReceiveOnce(), "<eof>");
    EXPECT_EQ(server.Received(0), "USER a\r\nPASS b\r\nSTAT\r\n");
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST(ScriptedPop3Server, TakesLinesThatArriveTogetherOneByOne)
{
    S server({S::Reply("+OK\r\n"), S::Reply("1\r\n"), S::Reply("2\r\n"), S::Silence()});
    RawClient client(server.Address(), server.Port());
    EXPECT_EQ(client.ReceiveOnce(), "+OK\r\n");
    client.Send("A\r\nB\r\n");
    std::string both;
    while (both.size() < 6)
        both += client.ReceiveOnce();
    EXPECT_EQ(both, "1\r\n2\r\n");
}

// By default CAPA is answered by the server and uses up no action; a server
// told so leaves it to the script.
TEST(ScriptedPop3Server, AnswersCapaItselfUnlessTheScriptIsTo)
{
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "scripted" : "answered by the server");
        S server({S::Reply("+OK\r\n"), S::Reply("+OK first\r\n"), S::Reply("+OK second\r\n")});
        server.SetCapaScripted(scripted);
        RawClient client(server.Address(), server.Port());
        EXPECT_EQ(client.ReceiveOnce(), "+OK\r\n");
        client.Send("CAPA\r\n");
        EXPECT_EQ(client.ReceiveOnce(), scripted ? "+OK first\r\n" : "-ERR unknown command\r\n");
        client.Send("USER a\r\n");
        EXPECT_EQ(client.ReceiveOnce(), scripted ? "+OK second\r\n" : "+OK first\r\n");
    }
}

TEST(ScriptedPop3Server, RespondEachAnswersByTheCommandLine)
{
    S server({S::Reply("+OK\r\n"), S::RespondEach([](const std::string &line) { return "[" + line + "]\r\n"; })});
    RawClient client(server.Address(), server.Port());
    EXPECT_EQ(client.ReceiveOnce(), "+OK\r\n");
    for (const char *line : {"UIDL 3", "STAT", "X"}) {
        client.Send(line + std::string("\r\n"));
        EXPECT_EQ(client.ReceiveOnce(), "[" + std::string(line) + "]\r\n");
    }
}

// Bytes sent together are one receive; bytes sent after a reply, another.
TEST(ScriptedPop3Server, RecordsEachReceiveApart)
{
    S server({S::Reply("+OK\r\n"), S::Reply("1\r\n"), S::Reply("2\r\n"), S::Reply("3\r\n")});
    RawClient client(server.Address(), server.Port());
    EXPECT_EQ(client.ReceiveOnce(), "+OK\r\n");
    client.Send("A\r\n");
    EXPECT_EQ(client.ReceiveOnce(), "1\r\n");
    client.Send("B\r\nC\r\n");
    std::string both;
    while (both.size() < 6)
        both += client.ReceiveOnce();
    EXPECT_EQ(server.Packets(0), (std::vector<std::string>{"A\r\n", "B\r\nC\r\n"}));
    EXPECT_TRUE(server.Packets(1).empty());
}

TEST(ScriptedPop3Server, HangupClosesRightAfterItsBytes)
{
    S server({S::Reply("+OK\r\n"), S::Hangup("+OK\r\npart")});
    RawClient client(server.Address(), server.Port());
    EXPECT_EQ(client.ReceiveOnce(), "+OK\r\n");
    client.Send("UIDL\r\n");
    EXPECT_EQ(client.ReceiveAll(), "+OK\r\npart");
}

TEST(ScriptedPop3Server, SplitSendsThePiecesApart)
{
    S server({S::Split({"+O", "K split\r\n"}, 300ms)});
    RawClient client(server.Address(), server.Port());
    EXPECT_EQ(client.ReceiveOnce(), "+O");
    EXPECT_EQ(client.ReceiveOnce(), "K split\r\n");
}

TEST(ScriptedPop3Server, CloseIsOrderlyAndResetIsAbortive)
{
    S closing({S::Reply("+OK\r\n"), S::Close()});
    RawClient first(closing.Address(), closing.Port());
    EXPECT_EQ(first.ReceiveOnce(), "+OK\r\n");
    first.Send("USER x\r\n");
    EXPECT_EQ(first.ReceiveOnce(), "<eof>");

    S resetting({S::Reply("+OK\r\n"), S::Reset()});
    RawClient second(resetting.Address(), resetting.Port());
    EXPECT_EQ(second.ReceiveOnce(), "+OK\r\n");
    second.Send("USER x\r\n");
    EXPECT_EQ(second.ReceiveOnce(), "<errno " + std::to_string(ECONNRESET) + ">");
}

TEST(ScriptedPop3Server, QueuedScriptsGoFirstThenTheDefaultScriptEachTime)
{
    S server({S::Reply("+OK default\r\n")});
    server.QueueScript({S::Reply("+OK one\r\n")});
    server.QueueScript({S::Reply("+OK two\r\n")});
    for (const char *expected : {"+OK one\r\n", "+OK two\r\n", "+OK default\r\n"}) {
        RawClient client(server.Address(), server.Port());
        EXPECT_EQ(client.ReceiveOnce(), expected);
    }
    server.SetScript({S::Reply("+OK changed\r\n")});
    RawClient client(server.Address(), server.Port());
    EXPECT_EQ(client.ReceiveOnce(), "+OK changed\r\n");
    EXPECT_EQ(server.ConnectionCount(), 4u);
}

TEST(ScriptedPop3Server, ListensOnTheAddressItIsGiven)
{
    S server({S::Reply("+OK two\r\n")}, "127.0.0.2");
    EXPECT_EQ(server.Address(), "127.0.0.2");
    RawClient client("127.0.0.2", server.Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.ReceiveOnce(), "+OK two\r\n");
}

TEST(ScriptedPop3Server, ConnectionsEndWhenTheClientCloses)
{
    S server({S::Reply("+OK\r\n")});
    {
        RawClient a(server.Address(), server.Port());
        RawClient b(server.Address(), server.Port());
        ASSERT_TRUE(server.WaitForConnections(2, 10s));
        EXPECT_EQ(a.ReceiveOnce(), "+OK\r\n");
        EXPECT_EQ(b.ReceiveOnce(), "+OK\r\n");
    }
    EXPECT_TRUE(server.WaitUntilIdle(10s));
    EXPECT_EQ(server.OpenConnections(), 0u);
}

TEST(ScriptedPop3Server, StopEndsSilenceAndAClientThatNeverReads)
{
    // 8 MB is far more than the socket buffers hold, so the server is stuck in
    // sending to a client that does not read, while another waits in silence.
    S server({S::Reply(std::string(8 << 20, 'x'))});
    server.QueueScript({S::Reply("+OK\r\n"), S::Silence()});
    RawClient silent(server.Address(), server.Port());
    EXPECT_EQ(silent.ReceiveOnce(), "+OK\r\n");
    const std::string line = "USER x\r\n";
    silent.Send(line);
    // The server has read the line (and falls silent): the stop cannot come first.
    ASSERT_TRUE(server.WaitForReceived(0, line.size(), 10s));
    RawClient stuffed(server.Address(), server.Port());
    ASSERT_TRUE(server.WaitForConnections(2, 10s));
    server.Stop();  // returns: a hang here is the failure
    EXPECT_EQ(server.OpenConnections(), 0u);
    EXPECT_EQ(server.Received(0), line);
    server.Stop();  // a second stop does nothing
}

}  // namespace
