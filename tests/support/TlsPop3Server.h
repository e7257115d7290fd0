// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/SelfSignedCertificate.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

// A POP3 peer for tests that speaks TLS from the first byte (implicit TLS),
// over real TCP sockets on 127.0.0.1, with a certificate of its own for that
// address (trust it with ScopedTrust(server.CertificatePath())). It serves one
// connection after another on one thread.
//
// The TLS side runs over memory buffers, so the test decides how the bytes of
// the TLS records leave: all at once, a record per send(), or a byte per send().
// Per connection: the handshake, then the greeting (the first reply), then one
// reply per command line; a command line that finds no reply left closes the
// connection, and after the last reply the connection stays open until the
// client closes it. A CAPA line gets kCapaRefusal (tests/support/CapaRefusal.h)
// instead, as from a server without CAPA, and uses up no reply. The replies are sent as they are (the caller writes the
// "\r\n").
//
// With plainReplies, a connection begins in plain text, as on a port where
// the client turns the connection into TLS (STLS): the first plain reply is
// the greeting, each later one answers a command line (CAPA included). After
// the last plain reply, with startTls the handshake follows and the replies
// answer the command lines that come inside TLS, one each (CAPA there gets
// kCapaRefusal); without it, the server records what comes until the client
// closes.
//
// Stop() (also run by the destructor) wakes every wait at once.
class TlsPop3Server {
public:
    struct Options {
        std::vector<std::string> replies;
        // A reply goes in TLS records of at most recordSize bytes (0: one
        // record per reply).
        std::size_t recordSize = 0;
        // Each record with its own send(), `pause` apart; otherwise all the
        // records of a reply leave in one send().
        bool recordsApart = false;
        std::chrono::milliseconds pause{0};
        // The server's handshake bytes leave one per send(), `pause` apart.
        bool dripHandshake = false;
        // TLS 1.2 only; instead of the greeting, the server asks for a new
        // handshake, and again after each one completes, until the client
        // refuses or the connection ends.
        bool renegotiate = false;
        // Plain text first; see above.
        std::vector<std::string> plainReplies;
        bool startTls = false;
    };

    // Starts listening at once; throws std::runtime_error when it cannot.
    explicit TlsPop3Server(Options options);
    ~TlsPop3Server();
    TlsPop3Server(const TlsPop3Server &) = delete;
    TlsPop3Server &operator=(const TlsPop3Server &) = delete;

    uint16_t Port() const { return FPort; }
    const std::string &CertificatePath() const { return FCertificate.CertificatePath(); }

    // The command bytes received, decrypted, of every connection in turn.
    std::string Received() const;
    // The command bytes received in plain text before any handshake.
    std::string PlainReceived() const;
    // Every byte received from the socket, as it came (TLS records encrypted).
    std::string Wire() const;
    // Connections whose handshake completed.
    std::size_t Handshakes() const { return FHandshakes; }
    // New handshakes completed at the server's request.
    std::size_t Renegotiations() const { return FRenegotiations; }

    void Stop();

private:
    class Link;

    void AcceptLoop();
    void Serve(int fd);
    bool ServePlain(Link &link);
    void Record(std::string &record, const std::string &bytes);
    bool Renegotiate(Link &link);
    bool SendReply(Link &link, const std::string &reply);

    const Options FOptions;
    SelfSignedCertificate FCertificate;
    ssl_ctx_st *FContext = nullptr;
    uint16_t FPort = 0;
    int FListen = -1;
    int FWake[2] = {-1, -1};

    mutable std::mutex FLock;
    std::string FReceived;  // under FLock
    std::string FPlainReceived;  // under FLock
    std::string FWire;           // under FLock
    std::atomic<std::size_t> FHandshakes{0};
    std::atomic<std::size_t> FRenegotiations{0};

    std::mutex FStopLock;
    std::thread FThread;
};
