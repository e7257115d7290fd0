// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Clientsocket.h"

#include "mail/NothingReceived.h"
#include "mail/ResultCodes.h"
#include "mail/WsaError.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

TClientSocks::~TClientSocks()
{
    std::lock_guard lock(FSocketLock);
    CloseSocket();
}

bool TClientSocks::Connect(int32_t port, const char *host, int32_t timeoutMs)
{
    // Non-blocking until the connection stands: see WaitConnected.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int socketError = errno;
    if (!AdoptSocket(fd))
        return Fail(wsa::kInterrupted);
    if (fd < 0)
        return FailFromErrno(socketError);

    const auto timeout = static_cast<uint32_t>(timeoutMs);
    const timeval receiveTimeout{static_cast<time_t>(timeout / 1000),
                                 static_cast<suseconds_t>(timeout % 1000 * 1000)};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout) != 0)
        return FailFromErrno(errno);

    FAddress = sockaddr_in{};
    FAddress.sin_family = AF_INET;
    FAddress.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int resolved = ::getaddrinfo(host ? host : "", nullptr, &hints, &found);
    if (resolved != 0) {
        // The thread's last error takes the resolver's number, as with
        // gethostbyname(); the check itself reports 102.
        wsa::SetLastError(wsa::FromResolver(resolved, errno));
        FError = pop3code::kHostNotResolved;
        return false;
    }
    FAddress.sin_addr = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);

    if (::connect(fd, reinterpret_cast<const sockaddr *>(&FAddress), sizeof FAddress) != 0
        && errno != EINPROGRESS)
        return FailFromErrno(errno);
    if (!WaitConnected(fd))
        return false;
    if (!IsTlsPort(port))
        return true;
    // A stop from now on shuts the connected socket down, which ends the
    // handshake's read at once.
    return FTls.Start(fd, host) || FailTls();
}

bool TClientSocks::IsTlsPort(int32_t port) const
{
    return std::find(FTlsPorts.begin(), FTlsPorts.end(), static_cast<uint16_t>(port & 0xFFFF))
           != FTlsPorts.end();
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

// The attempt has begun (or is over), so from now on Abort()'s shutdown() cuts
// it; before, a shutdown() of the unconnected socket did nothing. One look at
// the flag, under the lock Abort() takes, closes that window. Then waits for
// the outcome as long as the system's connect time-out and makes the socket
// blocking again.
bool TClientSocks::WaitConnected(int fd)
{
    if (Aborted())
        return Fail(wsa::kInterrupted);
    pollfd entry{fd, POLLOUT, 0};
    int ready;
    while ((ready = ::poll(&entry, 1, -1)) < 0 && errno == EINTR) {
    }
    if (ready < 0)
        return FailFromErrno(errno);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return FailFromErrno(errno);
    if (error != 0)
        return FailFromErrno(error);
    if (Aborted())
        return Fail(wsa::kInterrupted);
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

const char *TClientSocks::ReceiveData()
{
    ssize_t received;
    if (FTls.Started()) {
        received = FTls.Receive(FBuffer, sizeof FBuffer);
    } else {
        while ((received = ::recv(FSocket, FBuffer, sizeof FBuffer, 0)) < 0 && errno == EINTR) {
        }
    }
    FReceived = static_cast<int32_t>(received);
    if (received > 0)
        return FBuffer;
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
}

// Makes fd (possibly -1) the current socket and closes the previous one, unless
// Abort() came first: then fd is closed too and the answer is false.
bool TClientSocks::AdoptSocket(int fd)
{
    std::lock_guard lock(FSocketLock);
    CloseSocket();
    if (FAborted) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    FSocket = fd;
    return true;
}

// Under FSocketLock.
void TClientSocks::CloseSocket()
{
    FTls.End();
    if (FSocket >= 0)
        ::close(FSocket);
    FSocket = -1;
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

bool TClientSocks::FailFromErrno(int error)
{
    return Fail(Aborted() ? wsa::kInterrupted : wsa::FromErrno(error));
}
