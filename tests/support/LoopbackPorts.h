// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kLoopbackAddress[] = "127.0.0.1";
inline constexpr char kIpv6LoopbackAddress[] = "::1";

// Loopback ports whose connections go wrong in a known way, for tests of the
// client's connect. Each holds its port for its whole life, so nobody else can
// take it meanwhile. Each takes a free port of 127.0.0.1 unless told an
// address (IPv4 dotted, or IPv6) and a port (0: a free one).

// Bound but not listening: a connection to it is refused (10061).
class RefusingPort {
public:
    explicit RefusingPort(const std::string &host = kLoopbackAddress, uint16_t port = 0);
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    uint16_t Port() const { return FPort; }

private:
    int FFd = -1;
    uint16_t FPort = 0;
};

// Listening, but never answering a new connection: its accept queue (backlog
// 0) is already full with a connection of its own, so the kernel drops every
// further SYN and a connect() to it waits out the system's connect time-out.
class UnansweringPort {
public:
    explicit UnansweringPort(const std::string &host = kLoopbackAddress, uint16_t port = 0);
    ~UnansweringPort();
    UnansweringPort(const UnansweringPort &) = delete;
    UnansweringPort &operator=(const UnansweringPort &) = delete;
    uint16_t Port() const { return FPort; }

private:
    int FListen = -1;
    int FFiller = -1;
    uint16_t FPort = 0;
};

// A TCP socket (close-on-exec) bound to a free port of an address, IPv4 in
// dotted form or IPv6 (127.0.0.1 unless told otherwise), not yet listening; the
// port goes to `port`. With `wanted` other than 0, bound to that port instead.
// Throws std::runtime_error when the address is no such text or the system
// refuses.
int BoundLoopbackSocket(uint16_t &port, const std::string &host = kLoopbackAddress, uint16_t wanted = 0);
