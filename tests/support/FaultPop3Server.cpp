// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FaultPop3Server.h"

#include "tests/support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Reply indices run from 0 for the greeting; a connection's faultAt is drawn from 0 through this
// value, six places in all.
constexpr int kLastFaultableReply = 5;  // greeting, USER, PASS, STAT, first UIDL, QUIT
constexpr std::size_t kMaxGarbage = 80;
constexpr std::size_t kMinLongReply = 101;
constexpr std::size_t kMaxLongReply = 300;
constexpr int kMaxNewLetters = 3;
// A maildrop that grows past this loses its oldest half, so a long run holds
// bounded state.
constexpr std::size_t kMaxLetters = 40;
constexpr int kLetterSize = 1000;

bool StartsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A letter's unique id: a fixed width, so a newer id compares greater.
std::string Uid(uint64_t number)
{
    char text[24];
    // Uid(42) gives "L0000000042"; the ten zero-padded digits keep newer ids greater as text.
    std::snprintf(text, sizeof text, "L%010llu", static_cast<unsigned long long>(number));
    return text;
}

}  // namespace

const char *FaultPop3Server::Name(Fault fault)
{
    switch (fault) {
    case Fault::kNone: return "none";
    case Fault::kSilence: return "silence";
    case Fault::kClose: return "close";
    case Fault::kReset: return "reset";
    case Fault::kGarbage: return "garbage";
    case Fault::kLongReply: return "long reply";
    case Fault::kTrickle: return "trickle";
    case Fault::kMultiLine: return "multi-line";
    }
    return "?";
}

FaultPop3Server::FaultPop3Server(Options options) : FOptions(options), FRandom(options.seed)
{
    // Closes whatever descriptors are open so far, then throws; errno must still hold the failing
    // call's error when this is called.
    auto fail = [this](const std::string &what) {
        const std::string reason = what + ": " + std::strerror(errno);
        for (int fd : {FListen, FWake[0], FWake[1]})
            if (fd >= 0)
                ::close(fd);
        throw std::runtime_error("FaultPop3Server: " + reason);
    };
    FListen = BoundLoopbackSocket(FPort);
    // Non-blocking, so Accept() can take every waiting connection and stop when accept4 fails.
    if (::listen(FListen, SOMAXCONN) != 0 || ::fcntl(FListen, F_SETFL, O_NONBLOCK) != 0)
        fail("listen");
    if (::pipe2(FWake, O_CLOEXEC) != 0)
        fail("pipe2");
    FThread = std::thread(&FaultPop3Server::Serve, this);
}

FaultPop3Server::~FaultPop3Server()
{
    const char byte = 0;
    // One byte on the wake pipe makes Serve() return at its next poll; the write is retried while
    // interrupted.
    while (::write(FWake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    FThread.join();
    for (Connection &connection : FConnections)
        if (!connection.dead)
            Close(connection);
    for (int fd : {FListen, FWake[0], FWake[1]})
        ::close(fd);
}

void FaultPop3Server::Serve()
{
    std::vector<pollfd> fds;
    for (;;) {
        const Clock::time_point now = Clock::now();
        int timeoutMs = -1;
        // Rebuilt on every pass: connection i sits at index i + 2, behind the wake pipe and the
        // listener.
        fds.assign({{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}});
        for (const Connection &connection : FConnections) {
            short events = POLLIN;
            if (!connection.out.empty()) {
                // A trickling connection asks for POLLOUT only once its next byte is due; until
                // then it shortens the poll's time-out instead.
                if (!connection.trickle || connection.nextSend <= now) {
                    events |= POLLOUT;
                } else {
                    // Rounded up so poll does not wake before the byte is due: 2.3 ms ahead waits
                    // 3 ms. With no such connection the time-out stays -1 and poll blocks.
                    const auto due = std::chrono::ceil<std::chrono::milliseconds>(connection.nextSend - now);
                    const int dueMs = static_cast<int>(due.count());
                    timeoutMs = timeoutMs < 0 ? dueMs : std::min(timeoutMs, dueMs);
                }
            }
            fds.push_back({connection.fd, events, 0});
        }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        // Only the connections polled: Accept() adds more behind them.
        const std::size_t polled = fds.size() - 2;
        for (std::size_t i = 0; i < polled; ++i) {
            Connection &connection = FConnections[i];
            const short revents = fds[i + 2].revents;
            if (connection.dead)
                continue;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                Receive(connection);
            if (!connection.dead && !connection.out.empty() && (revents & POLLOUT))
                Flush(connection);
        }
        // Accepted after the loop, because emplace_back may move FConnections' elements while the
        // loop holds references to them.
        if (fds[1].revents & POLLIN)
            Accept();
        // A closed connection's descriptor may already serve a new one: it
        // must not be polled again.
        std::erase_if(FConnections, [](const Connection &connection) { return connection.dead; });
    }
}

void FaultPop3Server::Accept()
{
    for (;;) {
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        ++FAccepted;
        ++FOpen;
        Connection &connection = FConnections.emplace_back();
        connection.fd = fd;
        // While FFaultsOn is set, faultPercent out of 100 connections get one fault: a kind from 1
        // to kFaultKinds - 1 and the reply index it replaces.
        if (FFaultsOn && static_cast<int>(FRandom() % 100) < FOptions.faultPercent) {
            connection.fault = static_cast<Fault>(1 + FRandom() % (kFaultKinds - 1));
            connection.faultAt = static_cast<int>(FRandom() % (kLastFaultableReply + 1));
        }
        // The greeting goes through Reply() too, so faultAt 0 faults it; a reset there closes the
        // connection at once, hence the check before Flush().
        Reply(connection, "+OK ready\r\n");
        if (!connection.dead && !connection.out.empty())
            Flush(connection);
    }
}

void FaultPop3Server::Receive(Connection &connection)
{
    char buffer[4096];
    const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        Close(connection);
        return;
    }
    // A draining connection's input is read and dropped, only so that the client's close is seen.
    if (connection.draining)
        return;
    connection.in.append(buffer, static_cast<std::size_t>(n));
    std::size_t lineEnd;
    // Complete lines are answered in turn and a partial line waits in `in`; answering stops as
    // soon as a fault closes or silences the connection.
    while (!connection.dead && !connection.draining
           && (lineEnd = connection.in.find('\n')) != std::string::npos) {
        std::string line = connection.in.substr(0, lineEnd);
        connection.in.erase(0, lineEnd + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Reply(connection, CorrectReply(connection, line));
    }
}

std::string FaultPop3Server::CorrectReply(Connection &connection, const std::string &line)
{
    if (StartsWith(line, "USER ")) {
        connection.user = line.substr(5);
        return "+OK\r\n";
    }
    if (StartsWith(line, "PASS "))
        return "+OK\r\n";
    if (line == "STAT") {
        // operator[] makes an empty maildrop for a name not seen before, here as in UIDL and the
        // multi-line fault.
        std::vector<uint64_t> &letters = FMaildrops[connection.user];
        // With newLettersPercent chance, 1 to kMaxNewLetters letters arrive with ever greater ids;
        // past kMaxLetters the oldest half goes, so 41 letters leave 21.
        if (static_cast<int>(FRandom() % 100) < FOptions.newLettersPercent) {
            for (int i = 1 + static_cast<int>(FRandom() % kMaxNewLetters); i > 0; --i)
                letters.push_back(FNextUid++);
        }
        if (letters.size() > kMaxLetters)
            letters.erase(letters.begin(), letters.begin() + kMaxLetters / 2);
        return "+OK " + std::to_string(letters.size()) + " "
            + std::to_string(letters.size() * kLetterSize) + "\r\n";
    }
    if (StartsWith(line, "UIDL ")) {
        const std::vector<uint64_t> &letters = FMaildrops[connection.user];
        // Text that is not a number reads as 0 and gets -ERR; a bare UIDL, without the space, is
        // an unknown command.
        const unsigned long number = std::strtoul(line.c_str() + 5, nullptr, 10);
        if (number < 1 || number > letters.size())
            return "-ERR no such message\r\n";
        return "+OK " + std::to_string(number) + " " + Uid(letters[number - 1]) + "\r\n";
    }
    if (line == "QUIT") {
        // Set before Reply() runs, so an unfaulted QUIT reply adds to FCompleted.
        connection.finAfterOut = true;
        return "+OK bye\r\n";
    }
    return "-ERR unknown command\r\n";
}

// Sends the next reply, or the connection's fault in its place.
void FaultPop3Server::Reply(Connection &connection, const std::string &bytes)
{
    // replies counts every reply, the greeting first, so the fault fires at most once per
    // connection.
    const bool faulted = connection.fault != Fault::kNone && connection.replies == connection.faultAt;
    ++connection.replies;
    if (!faulted) {
        if (connection.finAfterOut)
            ++FCompleted;
        connection.out += bytes;
        return;
    }
    ++FPerFault[static_cast<std::size_t>(connection.fault)];
    switch (connection.fault) {
    case Fault::kNone:
        break;
    case Fault::kSilence:
        // No further replies, input dropped, and no FIN after QUIT: the connection stays until the
        // client closes it.
        connection.draining = true;
        connection.finAfterOut = false;
        break;
    case Fault::kClose:
        ::shutdown(connection.fd, SHUT_WR);
        connection.draining = true;
        connection.finAfterOut = false;
        break;
    case Fault::kReset: {
        // A zero linger makes close() send RST instead of FIN.
        const linger abortive{1, 0};
        ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        Close(connection);
        break;
    }
    case Fault::kGarbage:
        // Random bytes, which may hold CR, LF or NUL, replace the reply.
        connection.out += Garbage() + "\r\n";
        break;
    case Fault::kLongReply: {
        // "+OK " padded with lowercase letters to 101 up to 300 characters before its CRLF.
        const std::size_t length = kMinLongReply + FRandom() % (kMaxLongReply - kMinLongReply + 1);
        std::string reply = "+OK ";
        while (reply.size() < length)
            reply += static_cast<char>('a' + FRandom() % 26);
        connection.out += reply + "\r\n";
        break;
    }
    case Fault::kTrickle:
        // The reply is right, but the flag stays, so this and every later reply leave one byte per
        // tricklePause.
        connection.trickle = true;
        connection.out += bytes;
        break;
    case Fault::kMultiLine: {
        // The right reply followed by one "n uid" line per letter and a closing "." line.
        std::string reply = bytes;
        const std::vector<uint64_t> &letters = FMaildrops[connection.user];
        for (std::size_t i = 0; i < letters.size(); ++i)
            reply += std::to_string(i + 1) + " " + Uid(letters[i]) + "\r\n";
        connection.out += reply + ".\r\n";
        break;
    }
    }
}

void FaultPop3Server::Flush(Connection &connection)
{
    std::size_t length = connection.out.size();
    if (connection.trickle) {
        const Clock::time_point now = Clock::now();
        if (now < connection.nextSend)
            return;
        length = 1;
        connection.nextSend = now + FOptions.tricklePause;
    }
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; a partial send
    // leaves the rest for the next POLLOUT.
    const ssize_t n = ::send(connection.fd, connection.out.data(), length, MSG_NOSIGNAL);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            Close(connection);
        return;
    }
    connection.out.erase(0, static_cast<std::size_t>(n));
    if (connection.out.empty() && connection.finAfterOut) {
        // After QUIT: FIN, and the client's close is awaited.
        ::shutdown(connection.fd, SHUT_WR);
        connection.finAfterOut = false;
        connection.draining = true;
    }
}

void FaultPop3Server::Close(Connection &connection)
{
    ::close(connection.fd);
    // dead makes the rest of this pass skip the connection and Serve() erase it; every caller
    // checks it first, so FOpen falls once per connection.
    connection.dead = true;
    connection.out.clear();
    --FOpen;
}

std::string FaultPop3Server::Garbage()
{
    // From 1 to kMaxGarbage bytes.
    std::string bytes(1 + FRandom() % kMaxGarbage, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(FRandom() & 0xFF);
    return bytes;
}
