// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/DelayLine.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 that plays a slow link to a server on 127.0.0.1:
// each accepted connection reaches the server `oneWay` after it was accepted
// (as its handshake's last packet would), and every chunk read from either
// side is written to the other `oneWay` after it was read (a DelayLine per
// direction), so a reply comes one round trip of 2 × oneWay after its command.
// The kernel completes the client's connect on loopback at once: that round
// trip alone is not played. The relay's own sockets send without delay
// (TCP_NODELAY), so that it keeps the chunks as the two sides wrote them.
// One thread serves every connection.
class DelayProxy {
public:
    enum class Direction { kClientToServer, kServerToClient };
    struct Chunk {
        std::chrono::microseconds at;  // read at, counted from the accept
        Direction direction;
        std::size_t bytes;
    };
    // What went over one connection: the bytes as they came from each side
    // (for TLS, the TLS records), and its turns: each time bytes come from
    // the server after bytes from the client (or after the connect), the
    // server's answer to what came before, one round trip.
    struct Traffic {
        uint64_t clientToServer = 0;
        uint64_t serverToClient = 0;
        int turns = 0;
        std::vector<Chunk> chunks;
        bool serverRefused = false;

        void Read(Direction direction, std::size_t bytes, std::chrono::microseconds at);
    };

    DelayProxy(uint16_t serverPort, std::chrono::microseconds oneWay);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    uint16_t Port() const { return FPort; }
    // The traffic of the next connection to end (both sides closed), in the
    // order they ended; waits for it, at most kEndWait (then throws).
    Traffic NextEnded();

    static constexpr std::chrono::seconds kEndWait{120};

private:
    // One side of a connection: its socket, and how the line to it stands.
    struct Side {
        int fd = -1;
        bool reading = true;   // nothing ended its stream yet
        bool ended = false;    // the end of what goes to it was passed on
        bool blocked = false;  // its last write would have blocked
    };
    struct Connection;

    void Run();
    void Read(Connection &connection, Side &side, short revents, Direction direction,
              DelayLine::Clock::time_point readAt);
    void Accept();
    void Pump(Connection &connection, DelayLine::Clock::time_point now);
    void Ended(Connection &connection);

    uint16_t FServerPort;
    std::chrono::microseconds FOneWay;
    int FListener = -1;
    int FWake = -1;  // an eventfd: the destructor's call to stop
    uint16_t FPort = 0;
    std::vector<Connection> FConnections;  // the thread's own
    std::mutex FLock;
    std::condition_variable FEndedChanged;
    std::deque<Traffic> FEnded;  // under FLock
    std::thread FThread;
};
