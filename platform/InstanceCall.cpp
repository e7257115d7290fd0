// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceCall.h"

#include "platform/LocalSocket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace instancecall {

namespace {

// Closes the descriptor when the call ends, however it ends.
class ClosingFd {
public:
    explicit ClosingFd(int fd) : FFd(fd) {}
    ~ClosingFd()
    {
        if (FFd >= 0)
            close(FFd);
    }
    ClosingFd(const ClosingFd &) = delete;
    ClosingFd &operator=(const ClosingFd &) = delete;

    int Get() const { return FFd; }

private:
    int FFd;
};

// Waits until the socket has something to read (or has been closed) before
// the deadline; false at the deadline.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

bool AskToShowWindow(const std::string &socketPath, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::optional<sockaddr_un> address = localsocket::Address(socketPath);
    if (!address)
        return false;
    const ClosingFd socket(localsocket::Open());
    if (socket.Get() < 0)
        return false;

    // A local connect completes at once or fails at once (nothing listens,
    // or the listener's queue is full): it never waits.
    int rc;
    do {
        rc = connect(socket.Get(), reinterpret_cast<const sockaddr *>(&*address), sizeof *address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 || !localsocket::PeerIsThisUser(socket.Get()))
        return false;

    if (send(socket.Get(), kShowRequest.data(), kShowRequest.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(kShowRequest.size()))
        return false;

    char answer[kShownAnswer.size() + 1];
    for (;;) {
        if (!WaitReadable(socket.Get(), deadline))
            return false;
        const ssize_t received = recv(socket.Get(), answer, sizeof answer, MSG_DONTWAIT);
        if (received >= 0)
            return std::string_view(answer, static_cast<size_t>(received)) == kShownAnswer;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }
}

}  // namespace instancecall
