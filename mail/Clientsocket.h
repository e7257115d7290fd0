// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/ConnectRace.h"
#include "mail/ConnectionLimit.h"
#include "mail/ConnectionSecurity.h"
#include "mail/HostLookup.h"
#include "mail/LimitedReceive.h"
#include "mail/TlsClient.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A small blocking TCP client (IPv4 and IPv6) with a receive time-out. One
// object serves every check of one mailbox: each Connect makes a new socket and
// closes the one of the previous check; Close and the destructor close it too.
// Failures are kept as Windows Sockets error numbers (or
// pop3code::kHostNotResolved for a host that does not resolve) and read with
// ErrorCode(); a success leaves the number of the last failure.
//
// On a TLS port (995, POP3 over implicit TLS, unless told otherwise), or on
// any port with ConnectionSecurity::kTls, Connect also shakes hands and checks the server's certificate, and the sends and
// receives go through TLS: the caller sees the same calls, the same lines and
// the same time-outs. A certificate that does not verify fails with
// pop3code::kCertificateRejected, any other TLS failure with pop3code::kTlsFailed;
// a time-out or a stop during the handshake fails as on a plain port.
//
// Each Connect starts a check's clock: from then on, no read (of the handshake
// or of a reply) waits past the check's time limit, however the server sends
// its bytes; a read that meets that end fails with pop3code::kCheckTooLong.
class TClientSocks : private ConnectAttempts {
public:
    // The longest reply line taken, its line end included.
    static constexpr int32_t kMaxReplyLength = 4096;
    // How long one check may take, from its Connect on.
    static constexpr std::chrono::milliseconds kCheckTimeLimit = std::chrono::minutes(5);
    static constexpr uint16_t kImplicitTlsPort = 995;

    TClientSocks() = default;
    ~TClientSocks();
    TClientSocks(const TClientSocks &) = delete;
    TClientSocks &operator=(const TClientSocks &) = delete;

    // Resolves host (a name, a dotted IPv4 address or an IPv6 address, bare or
    // in brackets; see mail/HostAddresses.h) for both families and connects to
    // the low 16 bits of port at one of its addresses, raced as RaceConnect
    // (mail/ConnectRace.h) says, each attempt waiting as long as the system's
    // connect time-out; every read then waits at most timeoutMs milliseconds
    // (read as an unsigned number, 0 = none). On a TLS port, then
    // shakes hands. A host that does not resolve fails with 102 before any
    // connection attempt; a null host is an empty text. When every address
    // fails, the failure is that of the attempt that ended last. A resolver
    // that ran out of descriptors fails as socket() does then, with
    // wsa::kTooManyOpen rather than 102.
    //
    // With a connection limit, the connection first waits for a place there
    // and holds it until its socket is closed. The lookup runs on a helper
    // thread (mail/HostLookup.h), so that Abort() and AbandonLookup() end it
    // at once.
    bool Connect(int32_t port, const char *host, int32_t timeoutMs);
    // Whether the last Connect was given up by AbandonLookup(); it then
    // failed with wsa::kInterrupted before any connection attempt.
    bool ConnectAbandoned() const { return FConnectAbandoned; }
    // One send of length bytes; a partial send counts as sent.
    bool SendData(const char *data, int32_t length);
    // One line: the bytes up to and including the first LF, however many
    // receives they take, each waiting at most the time-out. The bytes
    // received after that LF stay for the next call (a new connection drops
    // them); so do the bytes of a line still unfinished when a receive fails.
    // Returns the line (ReceivedLength() bytes are valid, no terminator is
    // added); when the peer closes in good order after the last line end, the
    // bytes before its close are a line of their own. Or kNothingReceived
    // (mail/NothingReceived.h): then ReceivedLength() is 0 when the peer closed
    // the connection in good order (ErrorCode() takes this thread's last
    // failure, 0 when none) and -1 on a failure or time-out, on a line longer
    // than kMaxReplyLength (pop3code::kReplyTooLong) and past the check's time
    // limit (pop3code::kCheckTooLong).
    const char *ReceiveData();
    // After a ReceiveData that failed on a line longer than kMaxReplyLength:
    // drops the rest of that line, up to and including its LF, however many
    // receives it takes, so that the next ReceiveData gives the line after it.
    // False when a receive fails or the peer closes before that LF; then
    // ReceivedLength() and ErrorCode() tell why, as after ReceiveData.
    bool SkipLongLine();
    int32_t ReceivedLength() const { return FReceived; }
    int32_t ErrorCode() const { return FError; }
    // Closes the current socket, if any; later sends and receives fail.
    void Close();
    // On a plain connection, after the last line handed out (the server's
    // "+OK" to STLS): shakes hands and checks the certificate as Connect does
    // on a TLS port; the sends and receives then go through TLS. Bytes already
    // received past that line came in plain text before the handshake, where
    // anyone on the path may have put them: they are never read as TLS or as a
    // reply, and fail the call with pop3code::kStlsExtraBytes. Other failures
    // are those of Connect's handshake.
    bool StartTls();

    // Cuts a blocking call of the owning thread short, from any thread, be it
    // under way or about to begin: the socket (during a connect, the socket of
    // every pending attempt) is shut down, so a pending connect/recv returns at
    // once, and every later Connect fails. Such calls
    // fail with wsa::kInterrupted. Used when a mailbox's checks stop for good.
    void Abort();
    // From any thread: a Connect that is looking its host up gives the lookup
    // up at once (and, with inLine, also one still waiting for its place), so
    // that its caller can start again with other settings; at any other time,
    // nothing happens. The abandoned lookup ends on its own.
    void AbandonLookup(bool inLine);

    // The ports (low 16 bits of the port connected to) that speak TLS from the
    // first byte; {kImplicitTlsPort} unless set. Takes effect at the next Connect.
    void SetTlsPorts(std::vector<uint16_t> ports);
    // Whether Connect shakes hands: with kAuto on the TLS ports, with kTls on
    // every port, with kStartTls never (StartTls does, when told). kAuto unless
    // set; takes effect at the next Connect.
    void SetSecurity(ConnectionSecurity security) { FSecurity = security; }
    // How long an unanswered attempt waits before the next address is tried
    // beside it; kFallbackDelay unless set.
    void SetFallbackDelay(std::chrono::milliseconds delay) { FFallbackDelay = delay; }
    // The limit shared with other connections; none (the default): no waiting.
    void SetConnectionLimit(std::shared_ptr<ConnectionLimit> limit) { FLimit = std::move(limit); }
    // How long a check may take from its Connect on; kCheckTimeLimit unless
    // set. Takes effect at the next Connect.
    void SetCheckTimeLimit(std::chrono::milliseconds limit) { FCheckTimeLimit = limit; }

private:
    // ConnectAttempts: the sockets of a connect's attempts, under FSocketLock.
    bool Adopt(int fd) override;
    void Drop(int fd) override;
    bool Stopped() override { return Aborted(); }

    // Where a Connect stands, for Abort() and AbandonLookup().
    enum class Phase { kIdle, kInLine, kLookingUp, kConnecting };
    enum class Waited { kDone, kStopped, kAbandoned };

    bool CloseForNewConnection();
    Waited TakePlace();
    Waited LookUp(const char *host, int32_t port, std::optional<HostAddresses> &resolved);
    Waited Ended();
    void StartCheckClock(int32_t timeoutMs);
    int32_t ReceiveSome();
    const char *NothingReceived(int32_t received);
    bool KeepConnected(int fd, int32_t timeoutMs);
    bool ImplicitTls(int32_t port) const;
    bool FailTls();
    void CloseSocket();
    bool Aborted();
    bool Fail(int32_t error);
    bool FailFromErrno(int error);

    std::mutex FSocketLock;  // guards FSocket's and FAttempts' changes against Abort(); never held while blocking
    int FSocket = -1;        // written by the owning thread only, always under FSocketLock
    std::vector<int> FAttempts;  // the pending attempts of a Connect; under FSocketLock
    bool FAborted = false;   // under FSocketLock
    Phase FPhase = Phase::kIdle;          // under FSocketLock
    bool FAbandonAsked = false;           // under FSocketLock: see AbandonLookup
    std::shared_ptr<HostLookup> FLookup;  // the lookup under way; under FSocketLock
    std::shared_ptr<ConnectionLimit> FLimit;
    ConnectionLimit::Ticket FTicket;
    std::shared_ptr<void> FPlace;         // held from the lookup until the socket closes; under FSocketLock
    bool FConnectAbandoned = false;       // owning thread only
    int32_t FError = 0;
    char FBuffer[kMaxReplyLength]{};  // the bytes received and not yet handed out past the last line
    int32_t FBuffered = 0;            // bytes held in FBuffer, the last line handed out included
    int32_t FReceived = 0;            // the last line's length, or 0 / -1 (nothing received)
    std::vector<uint16_t> FTlsPorts{kImplicitTlsPort};
    ConnectionSecurity FSecurity = ConnectionSecurity::kAuto;
    std::string FTlsName;  // the name the certificate must hold, of the current connection
    std::chrono::milliseconds FFallbackDelay = kFallbackDelay;
    std::chrono::milliseconds FCheckTimeLimit = kCheckTimeLimit;
    ReadLimits FLimits;  // of the current check; set by Connect
    TlsClient FTls{FLimits};  // started by Connect on a TLS port; ended with the socket, under FSocketLock
};
