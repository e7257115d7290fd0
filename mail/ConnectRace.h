// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/HostAddresses.h"

#include <chrono>
#include <vector>

// How long an attempt may stay unanswered before the next address is tried
// beside it (RFC 8305's recommended connection attempt delay).
inline constexpr std::chrono::milliseconds kFallbackDelay{250};

// Where the attempts of a race keep their sockets, so that a stop from another
// thread reaches every pending one. Called on the racing thread only.
class ConnectAttempts {
public:
    // Takes a new attempt's socket. False when the connection was stopped:
    // then the socket is closed and the race ends.
    virtual bool Adopt(int fd) = 0;
    // Closes an attempt's socket that lost or failed.
    virtual void Drop(int fd) = 0;
    // Whether the connection was stopped; looked at once an attempt has begun,
    // when a shutdown() of its socket cuts it.
    virtual bool Stopped() = 0;

protected:
    ~ConnectAttempts() = default;
};

struct RaceOutcome {
    int fd = -1;        // the connected socket (non-blocking, still adopted), or -1
    int error = 0;      // when none connected: the errno of the attempt that ended last
    bool stopped = false;
};

// Connects to one of the addresses, tried in their order: each attempt starts
// when the one before it failed, or when fallbackDelay has passed with it still
// pending; the first attempt to connect wins and every other is dropped. Each
// attempt waits as long as the system's connect time-out. When every address
// fails, the failure reported is that of the attempt that ended last: with the
// attempts begun in order, that is the one that waited longest, usually a
// time-out, which tells more than the quick refusals or unreachable networks
// of the others.
RaceOutcome RaceConnect(const std::vector<SocketAddress> &addresses,
                        std::chrono::milliseconds fallbackDelay, ConnectAttempts &attempts);
