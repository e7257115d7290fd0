// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

// A POP3 peer for long runs against many mailboxes at once, over real TCP
// sockets on 127.0.0.1: one thread serves every connection with poll(), so a
// few hundred check threads cost it no thread each.
//
// It keeps one maildrop per user name (the USER argument). A connection
// answers USER, PASS, STAT, "UIDL n" and QUIT as a correct server would; at
// each STAT a maildrop sometimes gets new letters, whose unique ids compare
// greater than every older one. While faults are on, a connection may draw one
// fault (at random, from the seed): then one of its replies, also drawn (the
// greeting, the reply to USER, PASS, STAT, the first UIDL or QUIT), is replaced
// by the fault:
//   kSilence    nothing more is sent; the connection stays open until the client closes
//   kClose      orderly close (FIN), then the client's close is awaited
//   kReset      abortive close (SO_LINGER 0): the client sees a reset
//   kGarbage    random bytes (NUL, CR and LF among them), then correct replies again
//   kLongReply  a "+OK" reply of more than 100 bytes, then correct replies again
//   kTrickle    this reply and every later one go out one byte per send,
//               with a pause between bytes
//   kMultiLine  a multi-line reply ("+OK", lines, "."), then correct replies again
// A command the server does not know gets "-ERR". Every draw comes from one
// generator seeded by the caller, on the serving thread.
//
// Every public operation may be called from any thread.
class FaultPop3Server {
public:
    enum class Fault { kNone, kSilence, kClose, kReset, kGarbage, kLongReply, kTrickle, kMultiLine };
    static constexpr std::size_t kFaultKinds = 8;

    struct Options {
        uint64_t seed = 1;
        int faultPercent = 40;       // of the connections accepted while faults are on
        int newLettersPercent = 20;  // of the STATs answered
        std::chrono::milliseconds tricklePause{5};
    };

    // Starts listening at once; throws std::runtime_error when it cannot.
    explicit FaultPop3Server(Options options);
    ~FaultPop3Server();
    FaultPop3Server(const FaultPop3Server &) = delete;
    FaultPop3Server &operator=(const FaultPop3Server &) = delete;

    uint16_t Port() const { return FPort; }

    // Connections accepted from now on draw faults, or answer correctly.
    void SetFaults(bool on) { FFaultsOn = on; }

    // Connections accepted so far.
    std::size_t Accepted() const { return FAccepted; }
    // Faults of this kind sent so far (a fault drawn for a reply that the
    // connection never reached is not counted).
    std::size_t WithFault(Fault fault) const { return FPerFault[static_cast<std::size_t>(fault)]; }
    // Connections whose QUIT was answered.
    std::size_t Completed() const { return FCompleted; }
    // Connections accepted and not yet ended by either side.
    std::size_t OpenConnections() const { return FOpen; }

    static const char *Name(Fault fault);

private:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        int fd = -1;
        Fault fault = Fault::kNone;
        int faultAt = 0;     // the reply the fault replaces: 0 greeting, 1 USER, ...
        int replies = 0;     // replies given so far
        std::string in;      // bytes received, not yet a whole command line
        std::string out;     // bytes still to send
        bool trickle = false;
        Clock::time_point nextSend{};
        bool draining = false;     // sends nothing more; waits for the client's close
        bool finAfterOut = false;  // after QUIT: FIN once out is sent
        std::string user;
        bool dead = false;
    };

    void Serve();
    void Accept();
    void Receive(Connection &connection);
    void Answer(Connection &connection, const std::string &line);
    // The correct reply to a command line, CR LF included.
    std::string CorrectReply(Connection &connection, const std::string &line);
    void Reply(Connection &connection, const std::string &bytes);
    void Flush(Connection &connection);
    void Close(Connection &connection);
    std::string Garbage();

    const Options FOptions;
    uint16_t FPort = 0;
    int FListen = -1;
    int FWake[2] = {-1, -1};
    std::thread FThread;

    std::atomic<bool> FFaultsOn{true};
    std::atomic<std::size_t> FAccepted{0};
    std::array<std::atomic<std::size_t>, kFaultKinds> FPerFault{};
    std::atomic<std::size_t> FCompleted{0};
    std::atomic<std::size_t> FOpen{0};

    // The serving thread's own.
    std::mt19937_64 FRandom;
    std::vector<Connection> FConnections;
    std::map<std::string, std::vector<uint64_t>> FMaildrops;  // user -> unique-id numbers, oldest first
    uint64_t FNextUid = 1;
};
