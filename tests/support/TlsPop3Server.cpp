// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TlsPop3Server.h"

#include "tests/support/CapaRefusal.h"
#include "tests/support/LoopbackPorts.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t kChunk = 4096;

}  // namespace

// One connection's TLS over memory buffers: what OpenSSL writes waits in the
// output buffer until Flush sends it, and what the socket gives goes into the
// input buffer.
class TlsPop3Server::Link {
public:
    // onReceived: every byte read from the socket, as it came.
    Link(int fd, int wake, ssl_ctx_st *context, std::function<void(const std::string &)> onReceived)
        : FFd(fd), FWake(wake), FSsl(SSL_new(context)), FOnReceived(std::move(onReceived))
    {
        BIO *in = BIO_new(BIO_s_mem());
        BIO *out = BIO_new(BIO_s_mem());
        SSL_set_bio(FSsl, in, out);
        SSL_set_accept_state(FSsl);
    }
    ~Link() { SSL_free(FSsl); }
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    SSL *Ssl() const { return FSsl; }

    // Sends what OpenSSL has written, all at once or a byte per send(),
    // `pause` apart; false when the connection or the server ends.
    bool Flush(bool drip, std::chrono::milliseconds pause)
    {
        BIO *out = SSL_get_wbio(FSsl);
        std::string bytes;
        char chunk[kChunk];
        int n;
        while ((n = BIO_read(out, chunk, sizeof chunk)) > 0)
            bytes.append(chunk, static_cast<std::size_t>(n));
        if (!drip)
            return SendAll(bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (!SendAll(bytes.substr(i, 1)) || (i + 1 < bytes.size() && !Pause(pause)))
                return false;
        }
        return true;
    }

    // Runs an SSL call until it succeeds, feeding it the socket's bytes; the
    // bytes it writes leave as Flush(drip) sends them. False on a failure or
    // when the connection or the server ends (what OpenSSL wrote, an alert
    // say, is sent first).
    template <typename Call>
    bool Drive(Call call, bool drip = false, std::chrono::milliseconds pause = {})
    {
        for (;;) {
            ERR_clear_error();
            const int result = call();
            const int error = result > 0 ? SSL_ERROR_NONE : SSL_get_error(FSsl, result);
            if (!Flush(drip, pause))
                return false;
            if (result > 0)
                return true;
            if (error != SSL_ERROR_WANT_READ || !Pump())
                return false;
        }
    }

    // Takes the next line (up to its "\n") out of pending into line, calling
    // more(pending) to append bytes while no whole line is there; false when
    // more fails.
    template <typename More>
    static bool TakeLine(std::string &pending, std::string &line, More more)
    {
        for (;;) {
            const std::size_t end = pending.find('\n');
            if (end != std::string::npos) {
                line = pending.substr(0, end + 1);
                pending.erase(0, end + 1);
                return true;
            }
            if (!more(pending))
                return false;
        }
    }

    // Reads the next command line (up to its "\n") into line.
    bool ReadLine(std::string &line)
    {
        return TakeLine(FPending, line, [this](std::string &pending) {
            char chunk[kChunk];
            int n = 0;
            if (!Drive([&] { return n = SSL_read(FSsl, chunk, sizeof chunk); }))
                return false;
            pending.append(chunk, static_cast<std::size_t>(n));
            return true;
        });
    }

    // Waits for the stop or for `pause`; false when the server stops.
    bool Pause(std::chrono::milliseconds pause) const
    {
        pollfd wake{FWake, POLLIN, 0};
        return ::poll(&wake, 1, static_cast<int>(pause.count())) == 0;
    }

    // Moves the socket's next bytes into OpenSSL's input; false when the peer
    // closed, the connection failed or the server stops.
    bool Pump()
    {
        std::string bytes;
        return ReceiveSome(bytes)
               && BIO_write(SSL_get_rbio(FSsl), bytes.data(), static_cast<int>(bytes.size()))
                      == static_cast<int>(bytes.size());
    }

    // Reads the next plain command line (up to its "\n") into line.
    bool ReadPlainLine(std::string &line)
    {
        return TakeLine(FPlainPending, line, [this](std::string &pending) {
            std::string bytes;
            if (!ReceiveSome(bytes))
                return false;
            pending += bytes;
            return true;
        });
    }

    // What came in plain text after the last line goes to OpenSSL's input.
    bool HandPlainToTls()
    {
        const int length = static_cast<int>(FPlainPending.size());
        const bool handed = length == 0 || BIO_write(SSL_get_rbio(FSsl), FPlainPending.data(), length) == length;
        FPlainPending.clear();
        return handed;
    }

    bool SendAll(const std::string &bytes) const
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(FFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    // The socket's next bytes; false when the peer closed, the connection
    // failed or the server stops.
    bool ReceiveSome(std::string &bytes)
    {
        pollfd fds[2] = {{FFd, POLLIN, 0}, {FWake, POLLIN, 0}};
        int ready;
        while ((ready = ::poll(fds, 2, -1)) < 0 && errno == EINTR) {
        }
        if (ready < 0 || fds[1].revents != 0)
            return false;
        char chunk[kChunk];
        const ssize_t n = ::recv(FFd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        bytes.assign(chunk, static_cast<std::size_t>(n));
        FOnReceived(bytes);
        return true;
    }

    const int FFd;
    const int FWake;
    SSL *const FSsl;
    const std::function<void(const std::string &)> FOnReceived;
    std::string FPending;
    std::string FPlainPending;
};

TlsPop3Server::TlsPop3Server(Options options) : FOptions(std::move(options)), FCertificate(kLoopbackAddress)
{
    FContext = SSL_CTX_new(TLS_server_method());
    if (!FContext || SSL_CTX_use_certificate(FContext, FCertificate.Certificate()) != 1
        || SSL_CTX_use_PrivateKey(FContext, FCertificate.Key()) != 1
        || (FOptions.renegotiate && SSL_CTX_set_max_proto_version(FContext, TLS1_2_VERSION) != 1)) {
        SSL_CTX_free(FContext);
        throw std::runtime_error("TlsPop3Server: no TLS context");
    }
    FListen = BoundLoopbackSocket(FPort);
    if (::pipe2(FWake, O_CLOEXEC) != 0 || ::listen(FListen, SOMAXCONN) != 0) {
        const std::string reason = std::strerror(errno);
        for (int fd : {FListen, FWake[0], FWake[1]})
            if (fd >= 0)
                ::close(fd);
        SSL_CTX_free(FContext);
        throw std::runtime_error("TlsPop3Server: " + reason);
    }
    FThread = std::thread(&TlsPop3Server::AcceptLoop, this);
}

TlsPop3Server::~TlsPop3Server()
{
    Stop();
    ::close(FWake[0]);
    ::close(FWake[1]);
    SSL_CTX_free(FContext);
}

void TlsPop3Server::Stop()
{
    std::lock_guard stopping(FStopLock);
    if (!FThread.joinable())
        return;
    const char byte = 0;
    while (::write(FWake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    FThread.join();
    ::close(FListen);
    FListen = -1;
}

std::string TlsPop3Server::Received() const
{
    std::lock_guard lock(FLock);
    return FReceived;
}

std::string TlsPop3Server::PlainReceived() const
{
    std::lock_guard lock(FLock);
    return FPlainReceived;
}

std::string TlsPop3Server::Wire() const
{
    std::lock_guard lock(FLock);
    return FWire;
}

void TlsPop3Server::Record(std::string &record, const std::string &bytes)
{
    std::lock_guard lock(FLock);
    record += bytes;
}

void TlsPop3Server::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents != 0)
            return;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        Serve(fd);
        ::close(fd);
    }
}

void TlsPop3Server::Serve(int fd)
{
    Link link(fd, FWake[0], FContext, [this](const std::string &bytes) { Record(FWire, bytes); });
    const bool plainFirst = !FOptions.plainReplies.empty();
    if (plainFirst && !ServePlain(link))
        return;
    if (!link.Drive([&] { return SSL_do_handshake(link.Ssl()); }, FOptions.dripHandshake, FOptions.pause))
        return;
    ++FHandshakes;
    if (FOptions.renegotiate) {
        while (Renegotiate(link))
            ++FRenegotiations;
        return;
    }
    // The next command line that is not CAPA; false when the connection ends.
    auto readCommand = [&](std::string &line) {
        for (;;) {
            if (!link.ReadLine(line))
                return false;
            Record(FReceived, line);
            if (line != kCapaCommand)
                return true;
            if (!SendReply(link, std::string(kCapaRefusal)))
                return false;
        }
    };
    std::string line;
    // Inside TLS after STLS, the client speaks first: no greeting.
    for (const std::string &reply : FOptions.replies) {
        if (plainFirst && (!readCommand(line) || !SendReply(link, reply)))
            return;
        if (!plainFirst && (!SendReply(link, reply) || !readCommand(line)))
            return;
    }
    // A command line that finds no reply left ends the connection.
}

// The plain part of a connection; true when the handshake is to follow.
bool TlsPop3Server::ServePlain(Link &link)
{
    std::string line;
    for (std::size_t i = 0; i < FOptions.plainReplies.size(); ++i) {
        if (i > 0) {
            if (!link.ReadPlainLine(line))
                return false;
            Record(FPlainReceived, line);
        }
        if (!link.SendAll(FOptions.plainReplies[i]))
            return false;
    }
    if (FOptions.startTls)
        return link.HandPlainToTls();
    while (link.ReadPlainLine(line))
        Record(FPlainReceived, line);
    return false;
}

// Asks for a new handshake and serves it; false when the client refuses it or
// the connection ends.
bool TlsPop3Server::Renegotiate(Link &link)
{
    SSL *ssl = link.Ssl();
    if (SSL_renegotiate(ssl) != 1 || !link.Drive([&] { return SSL_do_handshake(ssl); }))
        return false;
    // The client's new handshake arrives as records that SSL_read works
    // through; it returns once they are used up, the handshake done or not.
    SSL_clear_mode(ssl, SSL_MODE_AUTO_RETRY);
    char byte;
    while (SSL_renegotiate_pending(ssl) == 1) {
        ERR_clear_error();
        const int result = SSL_read(ssl, &byte, 1);
        const int error = result > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl, result);
        if (!link.Flush(false, {}) || (error != SSL_ERROR_NONE && error != SSL_ERROR_WANT_READ))
            return false;
        if (error == SSL_ERROR_WANT_READ && SSL_renegotiate_pending(ssl) == 1 && !link.Pump())
            return false;
    }
    return true;
}

bool TlsPop3Server::SendReply(Link &link, const std::string &reply)
{
    const std::size_t recordSize = FOptions.recordSize == 0 ? std::max<std::size_t>(reply.size(), 1)
                                                            : FOptions.recordSize;
    for (std::size_t at = 0; at < reply.size(); at += recordSize) {
        const std::string record = reply.substr(at, recordSize);
        if (SSL_write(link.Ssl(), record.data(), static_cast<int>(record.size())) <= 0)
            return false;
        if (FOptions.recordsApart
            && (!link.Flush(false, {}) || (at + recordSize < reply.size() && !link.Pause(FOptions.pause))))
            return false;
    }
    return link.Flush(false, {});
}
