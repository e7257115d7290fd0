// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Clientsocket.h"

#include "mail/HostAddresses.h"
#include "mail/NothingReceived.h"
#include "mail/ResultCodes.h"
#include "mail/WsaError.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

TClientSocks::~TClientSocks()
{
    std::lock_guard lock(FSocketLock);
    CloseSocket();
}

bool TClientSocks::Connect(int32_t port, const char *host, int32_t timeoutMs)
{
    FConnectAbandoned = false;
    // After a stop, no attempt at all.
    if (!CloseForNewConnection())
        return Fail(wsa::kInterrupted);
    StartCheckClock(timeoutMs);

    std::optional<HostAddresses> resolved;
    Waited waited = TakePlace();
    if (waited == Waited::kDone)
        waited = LookUp(host, port, resolved);
    if (waited != Waited::kDone) {
        FConnectAbandoned = waited == Waited::kAbandoned;
        return Fail(wsa::kInterrupted);
    }
    if (resolved->addresses.empty()) {
        // The thread's last error takes the resolver's number, as with
        // gethostbyname(); the check itself reports 102, unless the resolver
        // could not even open its files: that is no fault of the host.
        if (resolved->resolverError == wsa::kTooManyOpen)
            return Fail(wsa::kTooManyOpen);
        wsa::SetLastError(resolved->resolverError);
        FError = pop3code::kHostNotResolved;
        return false;
    }

    const RaceOutcome race = RaceConnect(resolved->addresses, FFallbackDelay, *this);
    if (race.stopped)
        return Fail(wsa::kInterrupted);
    if (race.fd < 0)
        return FailFromErrno(race.error);
    if (!KeepConnected(race.fd, timeoutMs))
        return false;
    // The certificate must name the host as typed, an IPv6 address without
    // its brackets.
    FTlsName = resolved->name;
    if (!ImplicitTls(port))
        return true;
    // A stop from now on shuts the connected socket down, which ends the
    // handshake's read at once.
    return FTls.Start(FSocket, FTlsName.c_str()) || FailTls();
}

bool TClientSocks::StartTls()
{
    // The line handed out last is the server's word to begin; anything after it
    // is not.
    if (FBuffered > std::max(FReceived, 0)) {
        FError = pop3code::kStlsExtraBytes;
        return false;
    }
    FBuffered = 0;
    FReceived = 0;
    return FTls.Start(FSocket, FTlsName.c_str()) || FailTls();
}

bool TClientSocks::ImplicitTls(int32_t port) const
{
    switch (FSecurity) {
    case ConnectionSecurity::kTls: return true;
    case ConnectionSecurity::kAuto:
        return std::find(FTlsPorts.begin(), FTlsPorts.end(), static_cast<uint16_t>(port & 0xFFFF))
               != FTlsPorts.end();
    case ConnectionSecurity::kStartTls:
    case ConnectionSecurity::kUnknown: break;
    }
    return false;
}

// Waits for a place under the connection limit, if there is one.
TClientSocks::Waited TClientSocks::TakePlace()
{
    std::shared_ptr<ConnectionLimit::Place> place;
    if (FLimit)
        place = FLimit->Take(FTicket);
    // A wait ends without a place only when Abort() or AbandonLookup() has
    // cancelled it, and both set their flag first.
    std::lock_guard lock(FSocketLock);
    FPlace = std::move(place);
    FPhase = Phase::kLookingUp;
    return Ended();
}

TClientSocks::Waited TClientSocks::LookUp(const char *host, int32_t port,
                                          std::optional<HostAddresses> &resolved)
{
    // FPlace changes on this thread only. Started outside the lock, which a
    // lookup that finds no helper thread would hold for as long as it waits.
    const std::shared_ptr<HostLookup> lookup = HostLookup::Start(host, port, FPlace);
    {
        std::lock_guard lock(FSocketLock);
        if (Ended() != Waited::kDone)
            lookup->Abandon();
        FLookup = lookup;
    }
    resolved = lookup->Wait();
    std::lock_guard lock(FSocketLock);
    FLookup.reset();
    FPhase = Phase::kConnecting;
    return Ended();
}

// Under FSocketLock: whether the Connect may go on.
TClientSocks::Waited TClientSocks::Ended()
{
    if (FAborted)
        return Waited::kStopped;
    return FAbandonAsked ? Waited::kAbandoned : Waited::kDone;
}

void TClientSocks::SetTlsPorts(std::vector<uint16_t> ports)
{
    FTlsPorts = std::move(ports);
}

// A socket failure keeps its Windows Sockets number (10060 for the time-out);
// the two TLS codes are the check's own and, like 102, leave the thread's last
// error alone.
bool TClientSocks::FailTls()
{
    if (Aborted())
        return Fail(wsa::kInterrupted);
    switch (FTls.FailureKind()) {
    case TlsClient::Failure::Socket: return FailFromErrno(FTls.SocketErrno());
    case TlsClient::Failure::Certificate: FError = pop3code::kCertificateRejected; break;
    case TlsClient::Failure::Protocol: FError = pop3code::kTlsFailed; break;
    }
    return false;
}

// Makes the winning attempt's socket the current one, blocking again and with
// the receive time-out.
bool TClientSocks::KeepConnected(int fd, int32_t timeoutMs)
{
    {
        std::lock_guard lock(FSocketLock);
        std::erase(FAttempts, fd);
        FSocket = fd;
    }
    const auto timeout = static_cast<uint32_t>(timeoutMs);
    const timeval receiveTimeout{static_cast<time_t>(timeout / 1000),
                                 static_cast<suseconds_t>(timeout % 1000 * 1000)};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout) != 0)
        return FailFromErrno(errno);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return FailFromErrno(errno);
    return true;
}

bool TClientSocks::SendData(const char *data, int32_t length)
{
    if (length < 0)
        return Fail(wsa::kFault);
    if (FTls.Started())
        return length == 0 || FTls.Send(data, length) || FailTls();
    ssize_t sent;
    while ((sent = ::send(FSocket, data, static_cast<size_t>(length), MSG_NOSIGNAL)) < 0
           && errno == EINTR) {
    }
    if (sent < 0)
        return FailFromErrno(errno);
    return true;
}

// The reads of the check that begins: each waits at most the receive
// time-out, and none past the check's time limit.
void TClientSocks::StartCheckClock(int32_t timeoutMs)
{
    const ReadLimits::Clock::time_point now = ReadLimits::Clock::now();
    FLimits.perRead = std::chrono::milliseconds(static_cast<uint32_t>(timeoutMs));
    FLimits.deadline = ReadLimits::Clock::time_point::max() - now > FCheckTimeLimit
                           ? now + FCheckTimeLimit
                           : ReadLimits::Clock::time_point::max();
}

const char *TClientSocks::ReceiveData()
{
    // The line handed out last goes; what came after it stays.
    if (FReceived > 0) {
        std::memmove(FBuffer, FBuffer + FReceived, static_cast<size_t>(FBuffered - FReceived));
        FBuffered -= FReceived;
    }
    FReceived = 0;
    for (;;) {
        if (const void *end = std::memchr(FBuffer, '\n', static_cast<size_t>(FBuffered))) {
            FReceived = static_cast<int32_t>(static_cast<const char *>(end) - FBuffer) + 1;
            return FBuffer;
        }
        if (FBuffered == kMaxReplyLength) {
            FReceived = -1;
            FError = pop3code::kReplyTooLong;
            return kNothingReceived;
        }
        const int32_t received = ReceiveSome();
        if (received > 0) {
            FBuffered += received;
        } else if (received == 0 && FBuffered > 0 && !Aborted()) {
            // The peer closed after an unfinished line: that is its last line.
            FReceived = FBuffered;
            return FBuffer;
        } else {
            return NothingReceived(received);
        }
    }
}

bool TClientSocks::SkipLongLine()
{
    FReceived = 0;
    for (;;) {
        if (const void *end = std::memchr(FBuffer, '\n', static_cast<size_t>(FBuffered))) {
            const int32_t past = static_cast<int32_t>(static_cast<const char *>(end) - FBuffer) + 1;
            std::memmove(FBuffer, FBuffer + past, static_cast<size_t>(FBuffered - past));
            FBuffered -= past;
            return true;
        }
        FBuffered = 0;
        const int32_t received = ReceiveSome();
        if (received <= 0) {
            NothingReceived(received);
            return false;
        }
        FBuffered = received;
    }
}

// One read into the free end of FBuffer: the count, 0 when the peer closed, -1 on a failure.
int32_t TClientSocks::ReceiveSome()
{
    char *const freeEnd = FBuffer + FBuffered;
    const int32_t capacity = kMaxReplyLength - FBuffered;
    if (FTls.Started())
        return FTls.Receive(freeEnd, capacity);
    return static_cast<int32_t>(LimitedReceive(FSocket, freeEnd, static_cast<size_t>(capacity), FLimits));
}

const char *TClientSocks::NothingReceived(int32_t received)
{
    FReceived = received < 0 ? -1 : 0;
    if (received < 0 && FTls.Started())
        FailTls();
    else if (received < 0)
        FailFromErrno(errno);
    else if (Aborted())  // Abort()'s shutdown looks like an orderly close
        Fail(wsa::kInterrupted);
    else
        FError = wsa::LastError();
    return kNothingReceived;
}

void TClientSocks::Close()
{
    std::lock_guard lock(FSocketLock);
    CloseSocket();
}

void TClientSocks::Abort()
{
    std::lock_guard lock(FSocketLock);
    FAborted = true;
    if (FSocket >= 0)
        ::shutdown(FSocket, SHUT_RDWR);
    for (const int attempt : FAttempts)
        ::shutdown(attempt, SHUT_RDWR);
    if (FLookup)
        FLookup->Abandon();
    if (FLimit)
        FLimit->Cancel(FTicket);
}

void TClientSocks::AbandonLookup(bool inLine)
{
    std::lock_guard lock(FSocketLock);
    if (FPhase == Phase::kLookingUp) {
        FAbandonAsked = true;
        if (FLookup)
            FLookup->Abandon();
    } else if (FPhase == Phase::kInLine && inLine) {
        FAbandonAsked = true;
        if (FLimit)
            FLimit->Cancel(FTicket);
    }
}

// A new attempt's socket (possibly -1) joins the pending ones, unless Abort()
// came first: then it is closed and the answer is false.
bool TClientSocks::Adopt(int fd)
{
    std::lock_guard lock(FSocketLock);
    if (FAborted) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (fd >= 0)
        FAttempts.push_back(fd);
    return true;
}

void TClientSocks::Drop(int fd)
{
    std::lock_guard lock(FSocketLock);
    std::erase(FAttempts, fd);
    ::close(fd);
}

// Closes the previous check's socket and gets in line; false when Abort()
// came first.
bool TClientSocks::CloseForNewConnection()
{
    std::lock_guard lock(FSocketLock);
    CloseSocket();
    if (FAborted)
        return false;
    FAbandonAsked = false;
    FPhase = Phase::kInLine;
    if (FLimit)
        FLimit->Rearm(FTicket);
    return true;
}

// Under FSocketLock.
void TClientSocks::CloseSocket()
{
    FTls.End();
    for (const int attempt : FAttempts)
        ::close(attempt);
    FAttempts.clear();
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = -1;
    FPlace.reset();
    FPhase = Phase::kIdle;
    // Bytes read ahead belong to the connection that ends.
    FBuffered = 0;
    FReceived = 0;
}

bool TClientSocks::Aborted()
{
    std::lock_guard lock(FSocketLock);
    return FAborted;
}

bool TClientSocks::Fail(int32_t error)
{
    FError = error;
    wsa::SetLastError(error);
    return false;
}

// The check's time limit, like the TLS codes, leaves the thread's last error alone.
bool TClientSocks::FailFromErrno(int error)
{
    if (Aborted())
        return Fail(wsa::kInterrupted);
    if (error == kDeadlineErrno) {
        FError = pop3code::kCheckTooLong;
        return false;
    }
    return Fail(wsa::FromErrno(error));
}
