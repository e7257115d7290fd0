// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/GateServer.h"

#include "tests/support/CapaRefusal.h"
#include "tests/support/LoopbackPorts.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

// One client at a time, with room for a second one knocking early.
constexpr int kBacklog = 4;

// Waits for POLLIN on fd until the deadline; false on time-out.
bool Readable(int fd, std::chrono::steady_clock::time_point deadline)
{
    // Each pass works out the time left from the same deadline, so a poll cut short by a signal
    // resumes with only the remaining time rather than a fresh limit.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A deadline reached exactly gives zero, which still polls once without blocking; only a
        // deadline already past gives up without looking.
        if (left.count() < 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        // Zero means the poll timed out; any error other than an interrupted call also counts as
        // not readable.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

GateServer::GateServer()
{
    // BoundLoopbackSocket throws on its own failures and writes the chosen port to FPort, so only
    // a failed listen leaves a socket to close here.
    FListen = BoundLoopbackSocket(FPort);
    if (::listen(FListen, kBacklog) != 0) {
        ::close(FListen);
        throw std::runtime_error("GateServer: cannot listen on " + std::string(kLoopbackAddress));
    }
}

GateServer::~GateServer()
{
    CloseConnection();
    ::close(FListen);
}

bool GateServer::Accept(std::chrono::milliseconds limit)
{
    // Closing first also empties FPending, so bytes left over from the previous client never reach
    // a ReadLine on the new one.
    CloseConnection();
    if (!Readable(FListen, std::chrono::steady_clock::now() + limit))
        return false;
    FConnection = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    return FConnection >= 0;
}

bool GateServer::Send(const std::string &bytes)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; a short send
    // counts as failure and is not retried.
    return ::send(FConnection, bytes.data(), bytes.size(), MSG_NOSIGNAL)
        == static_cast<ssize_t>(bytes.size());
}

std::string GateServer::ReadLine(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Buffered bytes are searched before reading more, so several lines arriving in one recv
        // come back one per call.
        const auto end = FPending.find('\n');
        if (end != std::string::npos) {
            std::string line = FPending.substr(0, end + 1);
            FPending.erase(0, end + 1);
            // The whole line, "\n" included, is compared exactly with kCapaCommand; any other
            // spelling is returned to the test.
            if (line != kCapaCommand)
                return line;
            if (!Send(std::string(kCapaRefusal)))
                return {};
            // After the refusal the search goes on under the same deadline, so a CAPA does not
            // extend the wait.
            continue;
        }
        if (!Readable(FConnection, deadline))
            return {};
        char buffer[256];
        const ssize_t received = ::recv(FConnection, buffer, sizeof buffer, 0);
        // Zero is the client's orderly close and negative an error; both give an empty line, and a
        // partial line stays in FPending.
        if (received <= 0)
            return {};
        FPending.append(buffer, static_cast<std::size_t>(received));
    }
}

void GateServer::CloseConnection()
{
    if (FConnection >= 0)
        ::close(FConnection);
    // Resetting to -1 lets the destructor call this again after Accept without closing the
    // descriptor twice.
    FConnection = -1;
    FPending.clear();
}
