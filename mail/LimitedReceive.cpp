// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/LimitedReceive.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>

ssize_t LimitedReceive(int fd, char *buffer, std::size_t capacity, const ReadLimits &limits)
{
    using Clock = ReadLimits::Clock;
    using std::chrono::milliseconds;
    const Clock::time_point start = Clock::now();
    // perRead is added only when the sum cannot overflow the time point; zero or less leaves no
    // per-read end.
    const Clock::time_point waitEnd =
        limits.perRead > milliseconds::zero() && Clock::time_point::max() - start > limits.perRead
            ? start + limits.perRead
            : Clock::time_point::max();
    const Clock::time_point until = std::min(waitEnd, limits.deadline);
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Checked before each recv, so even bytes already waiting are refused once the deadline
        // has passed.
        if (now >= limits.deadline) {
            errno = kDeadlineErrno;
            return -1;
        }
        const ssize_t received = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
        // EINTR from recv is treated as "nothing yet" and leads to a wait, not to a return.
        if (received >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return received;
        // Past the per-read end, the recv just made decides; with nothing there the caller sees
        // EAGAIN, as from a receive time-out.
        if (now >= waitEnd) {
            errno = EAGAIN;
            return -1;
        }
        // Rounded up, so that a wait never ends just before its end and spins.
        const auto wait = std::chrono::ceil<milliseconds>(until - now).count();
        pollfd watched{fd, POLLIN, 0};
        // A poll time-out, a wake-up or EINTR loops back to the checks above, which decide whether
        // to receive again.
        if (::poll(&watched, 1, static_cast<int>(std::min<decltype(wait)>(wait, INT_MAX))) < 0 && errno != EINTR)
            return -1;
    }
}
