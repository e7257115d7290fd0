// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Far longer than a loopback handshake takes.
constexpr int kHandshakeLimitMs = 20000;

}  // namespace

int BoundLoopbackSocket(uint16_t &port, sockaddr_in &address, const std::string &host)
{
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        throw std::runtime_error("cannot bind a port: " + host + " is no IPv4 address");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot bind a port of " + host + ": " + reason);
    }
    port = ntohs(address.sin_port);
    return fd;
}

int BoundLoopbackSocket(uint16_t &port, const std::string &host)
{
    sockaddr_in address{};
    return BoundLoopbackSocket(port, address, host);
}

RefusingPort::RefusingPort()
{
    FFd = BoundLoopbackSocket(FPort);
}

RefusingPort::~RefusingPort()
{
    ::close(FFd);
}

UnansweringPort::UnansweringPort()
{
    sockaddr_in address{};
    FListen = BoundLoopbackSocket(FPort, address);
    FFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Once the filler's connection waits in the accept queue, the listener is
    // readable: from then on the queue is full.
    pollfd queued{FListen, POLLIN, 0};
    if (::listen(FListen, 0) != 0 || FFiller < 0
        || ::connect(FFiller, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::poll(&queued, 1, kHandshakeLimitMs) != 1) {
        const std::string reason = std::strerror(errno);
        if (FFiller >= 0)
            ::close(FFiller);
        ::close(FListen);
        throw std::runtime_error("UnansweringPort: cannot fill the accept queue: " + reason);
    }
}

UnansweringPort::~UnansweringPort()
{
    ::close(FFiller);
    ::close(FListen);
}
