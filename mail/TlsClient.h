// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/LimitedReceive.h"

#include <cstdint>
#include <memory>

struct ssl_st;
struct ssl_ctx_st;
struct bio_method_st;

// What the socket reads and writes of a TlsClient work on: the descriptor, the
// limits of every read, and the errno of the last read or write that failed (0
// when none did since the client last looked), so that a time-out tells itself
// from a TLS failure.
struct TlsSocketLink {
    int fd = -1;
    const ReadLimits *limits = nullptr;
    int lastErrno = 0;
};

// The TLS side of a client connection (implicit TLS, RFC 8314): a handshake
// over a socket that is already connected, then sends and receives through it.
// TLS 1.2 or newer; the server's certificate must chain to an authority the
// system trusts (SSL_CERT_FILE / SSL_CERT_DIR when set, read when a context is
// made: the first handshake of the object takes the context that the process's
// clients share, made anew when none is alive or the two variables changed since
// it was made) and must name the host, or hold its address when the host is an
// address (dotted IPv4, or IPv6 without brackets).
//
// The socket stays the caller's: every socket read of the handshake and of
// later receives is a LimitedReceive under the caller's limits (read at each
// read), so the per-read time-out and the check's deadline bound them all, and
// a shutdown() of the socket from another thread cuts a handshake or a receive
// short. Bytes go out with MSG_NOSIGNAL, so a closed peer never raises SIGPIPE.
// A server's request for a new handshake (renegotiation) is refused: a server
// cannot keep a connection busy with handshakes. Used by one thread at a time.
class TlsClient {
public:
    explicit TlsClient(const ReadLimits &limits) : FLimits(limits) {}
    ~TlsClient();
    TlsClient(const TlsClient &) = delete;
    TlsClient &operator=(const TlsClient &) = delete;

    // Ends any earlier connection, then shakes hands over fd. False on failure:
    // FailureKind() tells why.
    bool Start(int fd, const char *host);
    bool Started() const { return FSsl != nullptr; }
    // As send(): true when sent; false on a failure.
    bool Send(const char *data, int32_t length);
    // As recv() with at most `capacity` bytes: the count received (the
    // application data of one TLS record at most, waiting past records without
    // any), 0 when the peer ended the connection (with or without a TLS close),
    // -1 on a failure.
    int32_t Receive(char *buffer, int32_t capacity);
    // Forgets the connection without a TLS close: nothing is sent and nothing
    // awaited, so it cannot hang; the socket is left to the caller.
    void End();

    // The failure of the last call that failed: an errno value of the socket
    // (kind Socket), or a certificate that did not verify, or any other TLS
    // failure (the peer does not speak TLS, the handshake broke).
    enum class Failure { Socket, Certificate, Protocol };
    Failure FailureKind() const { return FFailure; }
    int SocketErrno() const { return FSocketErrno; }

private:
    bool MakeContext();
    void Failed(int result);

    const ReadLimits &FLimits;
    std::shared_ptr<ssl_ctx_st> FContext;  // taken at the first Start, kept for the object's life
    bio_method_st *FBioMethod = nullptr;
    ssl_st *FSsl = nullptr;
    TlsSocketLink FLink;
    int FSocketErrno = 0;
    Failure FFailure = Failure::Protocol;
};
