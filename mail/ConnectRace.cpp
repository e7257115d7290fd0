// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/ConnectRace.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

class Race {
public:
    Race(const std::vector<SocketAddress> &addresses, std::chrono::milliseconds fallbackDelay,
         ConnectAttempts &attempts)
        : FAddresses(addresses), FDelay(fallbackDelay), FAttempts(attempts)
    {
    }

    RaceOutcome Run()
    {
        while (true) {
            if (FNext < FAddresses.size() && (FPending.empty() || Clock::now() >= FNextStart)) {
                if (!StartNext())
                    return Stopped();
                continue;
            }
            if (FPending.empty())
                return RaceOutcome{-1, FLastError, false};
            int ready;
            while ((ready = ::poll(FPending.data(), FPending.size(), PollTimeoutMs())) < 0
                   && errno == EINTR) {
            }
            if (ready < 0) {
                FLastError = errno;
                DropAll();
                return RaceOutcome{-1, FLastError, false};
            }
            if (const int winner = Settle(); winner >= 0) {
                if (FAttempts.Stopped())
                    return Stopped(winner);
                return RaceOutcome{winner, 0, false};
            }
        }
    }

private:
    // Starts the attempt at the next address. False when stopped.
    bool StartNext()
    {
        const SocketAddress &address = FAddresses[FNext++];
        const int fd = ::socket(address.Family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int socketError = errno;
        if (!FAttempts.Adopt(fd))
            return false;
        if (fd < 0) {
            FLastError = socketError;
            return true;
        }
        if (::connect(fd, address.Pointer(), address.length) != 0 && errno != EINPROGRESS) {
            // A refusal or an unreachable network: on to the next at once.
            FLastError = errno;
            FAttempts.Drop(fd);
            return true;
        }
        // The attempt has begun, so from now on a stop's shutdown() cuts it;
        // before, a shutdown() of the unconnected socket did nothing. One look
        // at the flag closes that window.
        if (FAttempts.Stopped()) {
            FAttempts.Drop(fd);
            return false;
        }
        FPending.push_back(pollfd{fd, POLLOUT, 0});
        FNextStart = Clock::now() + FDelay;
        return true;
    }

    int PollTimeoutMs() const
    {
        if (FNext >= FAddresses.size())
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(FNextStart - Clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

    // Takes the outcome of every attempt that has one: the first (in the
    // order of the addresses) that connected wins and the others are dropped;
    // the ones that failed are dropped. Returns the winner or -1.
    int Settle()
    {
        int winner = -1;
        std::vector<pollfd> stillPending;
        for (const pollfd &entry : FPending) {
            if (winner >= 0 || entry.revents == 0) {
                stillPending.push_back(entry);
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            if (error == 0) {
                winner = entry.fd;
                continue;
            }
            // A failed attempt hands over to the next address at once.
            FLastError = error;
            FAttempts.Drop(entry.fd);
            FNextStart = Clock::now();
        }
        FPending = std::move(stillPending);
        if (winner >= 0)
            DropAll();
        return winner;
    }

    void DropAll()
    {
        for (const pollfd &entry : FPending)
            FAttempts.Drop(entry.fd);
        FPending.clear();
    }

    RaceOutcome Stopped(int winner = -1)
    {
        if (winner >= 0)
            FAttempts.Drop(winner);
        DropAll();
        return RaceOutcome{-1, 0, true};
    }

    const std::vector<SocketAddress> &FAddresses;
    const std::chrono::milliseconds FDelay;
    ConnectAttempts &FAttempts;
    std::size_t FNext = 0;
    Clock::time_point FNextStart{};
    std::vector<pollfd> FPending;
    int FLastError = 0;
};

}  // namespace

RaceOutcome RaceConnect(const std::vector<SocketAddress> &addresses,
                        std::chrono::milliseconds fallbackDelay, ConnectAttempts &attempts)
{
    return Race(addresses, fallbackDelay, attempts).Run();
}
