// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

// What bounds the reads of one check: each read waits at most perRead
// (zero: no limit of its own), and no read waits past the check's deadline.
struct ReadLimits {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds perRead{0};
    Clock::time_point deadline = Clock::time_point::max();
};

// The errno a read leaves when it ended because the check's deadline passed;
// one that ran out of its own time-out leaves EAGAIN, as a receive time-out does.
inline constexpr int kDeadlineErrno = ETIME;

// As recv() on the socket fd (blocking or not) of at most capacity bytes,
// except how long it waits: bytes already there are taken at once; else it
// waits with poll() for bytes, the peer's close or a failure, no longer than
// the limits allow. Past the deadline it receives nothing, even bytes already
// there, so that a peer that keeps sending cannot keep a check going either.
// A shutdown() of the socket from another thread ends the wait at once.
ssize_t LimitedReceive(int fd, char *buffer, std::size_t capacity, const ReadLimits &limits);
