// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

// Loopback ports whose connections go wrong in a known way, for tests of the
// client's connect. Each holds its port for its whole life, so nobody else can
// take it meanwhile.

// Bound but not listening: a connection to it is refused (10061).
class RefusingPort {
public:
    RefusingPort();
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
    UnansweringPort();
    ~UnansweringPort();
    UnansweringPort(const UnansweringPort &) = delete;
    UnansweringPort &operator=(const UnansweringPort &) = delete;
    uint16_t Port() const { return FPort; }

private:
    int FListen = -1;
    int FFiller = -1;
    uint16_t FPort = 0;
};

inline constexpr char kLoopbackAddress[] = "127.0.0.1";

// A TCP socket (close-on-exec) bound to a free port of an IPv4 address in
// dotted form (127.0.0.1 unless told otherwise), not yet listening; the port
// goes to `port` (and the whole address to `address`). Throws
// std::runtime_error when the address is no such text or the system refuses.
int BoundLoopbackSocket(uint16_t &port, sockaddr_in &address, const std::string &host = kLoopbackAddress);
int BoundLoopbackSocket(uint16_t &port, const std::string &host = kLoopbackAddress);
