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

// The address of host (IPv4 dotted, or IPv6) at port, in `address`; its length.
socklen_t ParseAddress(const std::string &host, uint16_t port, sockaddr_storage &address)
{
    // The whole storage is zeroed, so fields neither branch sets, such as sin_zero or the IPv6
    // scope id, are zero.
    address = sockaddr_storage{};
    auto &ipv4 = reinterpret_cast<sockaddr_in &>(address);
    auto &ipv6 = reinterpret_cast<sockaddr_in6 &>(address);
    // IPv4 is tried first; "::1" fails it and falls through to IPv6. Host names are never
    // resolved.
    if (::inet_pton(AF_INET, host.c_str(), &ipv4.sin_addr) == 1) {
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(port);
        // The length matches the family and is what bind and getsockname expect.
        return sizeof ipv4;
    }
    if (::inet_pton(AF_INET6, host.c_str(), &ipv6.sin6_addr) == 1) {
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(port);
        return sizeof ipv6;
    }
    throw std::runtime_error("cannot bind a port: " + host + " is no IP address");
}

uint16_t PortOf(const sockaddr_storage &address)
{
    // ss_family selects which port field to read; ntohs turns network byte order into a host
    // number.
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 &>(address).sin6_port
                                               : reinterpret_cast<const sockaddr_in &>(address).sin_port);
}

// As BoundLoopbackSocket, giving the whole address bound to.
int BindSocket(const std::string &host, uint16_t wanted, sockaddr_storage &address, socklen_t &length)
{
    // A wanted port of 0 lets the kernel pick a free port.
    length = ParseAddress(host, wanted, address);
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // getsockname writes the address actually bound back into `address`, so a kernel-chosen port
    // can be read from it afterwards.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // errno is copied before close, which could overwrite it.
        const std::string reason = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot bind a port of " + host + ": " + reason);
    }
    return fd;
}

}  // namespace

int BoundLoopbackSocket(uint16_t &port, const std::string &host, uint16_t wanted)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    const int fd = BindSocket(host, wanted, address, length);
    port = PortOf(address);
    return fd;
}

RefusingPort::RefusingPort(const std::string &host, uint16_t port)
{
    // The socket is bound but never listens, so a connect to it is refused for as long as this
    // object holds it.
    FFd = BoundLoopbackSocket(FPort, host, port);
}

RefusingPort::~RefusingPort()
{
    ::close(FFd);
}

UnansweringPort::UnansweringPort(const std::string &host, uint16_t port)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    FListen = BindSocket(host, port, address, length);
    FPort = PortOf(address);
    // The filler uses the listener's family, so it can connect to the same address.
    FFiller = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Once the filler's connection waits in the accept queue, the listener is
    // readable: from then on the queue is full.
    pollfd queued{FListen, POLLIN, 0};
    // Listen must come before the filler's connect, which then completes on loopback without an
    // accept; the poll waits up to 20 s for it to reach the queue.
    if (::listen(FListen, 0) != 0 || FFiller < 0
        || ::connect(FFiller, reinterpret_cast<const sockaddr *>(&address), length) != 0
        || ::poll(&queued, 1, kHandshakeLimitMs) != 1) {
        // errno is copied before the closes, which could change it.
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
