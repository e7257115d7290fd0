// SPDX-License-Identifier: GPL-3.0-or-later
// The attempts that lose a race of addresses are closed when one wins: no
// descriptor of theirs stays open, and their servers see their connections end.
#include "mail/ConnectRace.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Far longer than anything on the loopback takes.
constexpr int kBoundMs = 20000;
constexpr int kListeners = 3;

// A listening loopback socket: every connection to it is taken by the kernel
// at once (the handshake needs no accept()), so every attempt at it connects.
class Listener {
public:
    Listener() : FFd(BoundLoopbackSocket(FPort)) { ::listen(FFd, kListeners); }
    ~Listener() { ::close(FFd); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    SocketAddress Address() const
    {
        SocketAddress address;
        auto *inet = reinterpret_cast<sockaddr_in *>(&address.storage);
        inet->sin_family = AF_INET;
        inet->sin_port = htons(FPort);
        ::inet_pton(AF_INET, kLoopbackAddress, &inet->sin_addr);
        address.length = sizeof(sockaddr_in);
        return address;
    }

    // Takes the connection that reached this listener; -1 when none comes
    // within the bound.
    int AcceptWithin() const
    {
        pollfd entry{FFd, POLLIN, 0};
        if (::poll(&entry, 1, kBoundMs) != 1)
            return -1;
        return ::accept(FFd, nullptr, nullptr);
    }

private:
    uint16_t FPort = 0;
    int FFd;
};

// Whether the peer of an accepted connection has closed it (end of stream
// or a reset), waiting up to the bound.
bool PeerClosedWithin(int fd, int boundMs)
{
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, boundMs) != 1)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// The attempts' sockets as the client keeps them: a dropped one is closed.
class ClosingAttempts final : public ConnectAttempts {
public:
    bool Adopt(int fd) override
    {
        FAdopted.push_back(fd);
        return true;
    }
    void Drop(int fd) override
    {
        FDropped.insert(fd);
        ::close(fd);
    }
    bool Stopped() override { return false; }

    std::vector<int> FAdopted;
    std::set<int> FDropped;
};

// Every address answers and the next attempt starts at once, so several
// attempts are begun (and connect) before the race looks at any: one wins,
// every other is closed, and its server sees its connection end.
TEST(RaceLosers, EveryAttemptButTheWinnerIsClosed)
{
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<SocketAddress> addresses;
    for (int i = 0; i < kListeners; ++i) {
        listeners.push_back(std::make_unique<Listener>());
        addresses.push_back(listeners.back()->Address());
    }
    const int before = OpenDescriptorCount();
    ClosingAttempts attempts;
    const RaceOutcome outcome = RaceConnect(addresses, 0ms, attempts);
    ASSERT_GE(outcome.fd, 0);
    EXPECT_FALSE(outcome.stopped);
    // The race began an attempt at more than one address, or it proves nothing.
    ASSERT_GE(attempts.FAdopted.size(), 2u);

    // Only the winner is still open.
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    for (const int fd : attempts.FAdopted) {
        if (fd != outcome.fd) {
            EXPECT_TRUE(attempts.FDropped.count(fd)) << "attempt " << fd << " lost and was not dropped";
        }
    }
    EXPECT_FALSE(attempts.FDropped.count(outcome.fd));

    // Each listener an attempt went to has its connection; the winner's stays
    // open, every other one's ends.
    int closedAtTheServer = 0;
    for (std::size_t i = 0; i < attempts.FAdopted.size(); ++i) {
        const int accepted = listeners[i]->AcceptWithin();
        ASSERT_GE(accepted, 0) << "no connection reached listener " << i;
        if (attempts.FAdopted[i] == outcome.fd) {
            EXPECT_FALSE(PeerClosedWithin(accepted, 0)) << "the winner's connection ended";
        } else {
            const bool closed = PeerClosedWithin(accepted, kBoundMs);
            EXPECT_TRUE(closed) << "the losing connection to listener " << i << " stayed open";
            closedAtTheServer += closed ? 1 : 0;
        }
        ::close(accepted);
    }
    EXPECT_EQ(closedAtTheServer, static_cast<int>(attempts.FAdopted.size()) - 1);
    ::close(outcome.fd);
}

}  // namespace
