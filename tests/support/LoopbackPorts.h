#pragma once

#include <netinet/in.h>

#include <cstdint>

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

// A TCP socket (close-on-exec) bound to a free loopback port, not yet
// listening; the port goes to `port` (and the whole address to `address`).
// Throws std::runtime_error when the system refuses.
int BoundLoopbackSocket(uint16_t &port, sockaddr_in &address);
int BoundLoopbackSocket(uint16_t &port);
