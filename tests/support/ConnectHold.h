// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

// Holds a client's connect() on its way to the kernel, so that a test can act
// at the exact moment between the client's last look at a stop flag and its
// connection attempt. A test program that links this library has its own
// connect(): it passes every call on to the system, except the first call to
// 127.0.0.1 at the armed port, which blocks its thread until the hold is
// released. One hold at a time.
class ConnectHold {
public:
    // Arms the hold for connections to 127.0.0.1 at `port`.
    explicit ConnectHold(uint16_t port);
    // Releases a held call and disarms.
    ~ConnectHold();
    ConnectHold(const ConnectHold &) = delete;
    ConnectHold &operator=(const ConnectHold &) = delete;

    // True once a connect() is being held; false when none comes within `limit`.
    bool WaitUntilHeld(std::chrono::milliseconds limit);
    // Lets the held connect() go on to the system, and every later one.
    void Release();
};
