// SPDX-License-Identifier: GPL-3.0-or-later
// The TLS context that the process's clients share, used by many threads at
// once while the trust settings change from round to round: every handshake
// finds a whole context that trusts the server. Under ThreadSanitizer an unguarded
// look at the shared context, or its replacement, is reported as a race.
#include "mail/TlsClient.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/dovecot/TestAuthority.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 8;
constexpr int kRounds = 6;
constexpr int kBoundMs = 20000;
constexpr const char *kTrustVariable = "SSL_CERT_FILE";

// Sets SSL_CERT_FILE for the test and puts the old value back. Set() changes
// it only while no other thread reads the environment.
class TrustFile {
public:
    explicit TrustFile(const std::string &path)
    {
        if (const char *old = std::getenv(kTrustVariable))
            FOld = old;
        Set(path);
    }
    ~TrustFile()
    {
        if (FOld)
            setenv(kTrustVariable, FOld->c_str(), 1);
        else
            unsetenv(kTrustVariable);
    }
    TrustFile(const TrustFile &) = delete;
    TrustFile &operator=(const TrustFile &) = delete;

    static void Set(const std::string &path) { setenv(kTrustVariable, path.c_str(), 1); }

private:
    std::optional<std::string> FOld;
};

// A TLS server on 127.0.0.1 that completes the handshake of every connection,
// each on a thread of its own, then closes it.
class HandshakeServer {
public:
    HandshakeServer(const TestAuthority::Issued &certificate, int connections)
        : FContext(SSL_CTX_new(TLS_server_method())), FListen(BoundLoopbackSocket(FPort))
    {
        FReady = FContext && SSL_CTX_use_certificate_chain_file(FContext, certificate.certificatePath.c_str()) == 1
                 && SSL_CTX_use_PrivateKey_file(FContext, certificate.keyPath.c_str(), SSL_FILETYPE_PEM) == 1
                 && ::listen(FListen, connections) == 0;
        if (FReady)
            FAcceptor = std::thread([this, connections] { Serve(connections); });
    }
    ~HandshakeServer()
    {
        if (FAcceptor.joinable())
            FAcceptor.join();
        for (std::thread &handshake : FHandshakes)
            handshake.join();
        ::close(FListen);
        SSL_CTX_free(FContext);
    }
    HandshakeServer(const HandshakeServer &) = delete;
    HandshakeServer &operator=(const HandshakeServer &) = delete;

    bool Ready() const { return FReady; }
    uint16_t Port() const { return FPort; }

private:
    void Serve(int connections)
    {
        for (int served = 0; served < connections; ++served) {
            pollfd entry{FListen, POLLIN, 0};
            if (::poll(&entry, 1, kBoundMs) != 1)
                return;
            const int fd = ::accept(FListen, nullptr, nullptr);
            if (fd < 0)
                return;
            FHandshakes.emplace_back([this, fd] {
                // A client closes as soon as its side is done: a write of
                // this side after that fails instead of raising SIGPIPE.
                sigset_t pipe;
                sigemptyset(&pipe);
                sigaddset(&pipe, SIGPIPE);
                pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                SSL *ssl = SSL_new(FContext);
                SSL_set_fd(ssl, fd);
                SSL_accept(ssl);
                SSL_free(ssl);
                ::close(fd);
            });
        }
    }

    SSL_CTX *FContext;
    uint16_t FPort = 0;
    int FListen;
    bool FReady = false;
    std::thread FAcceptor;
    std::vector<std::thread> FHandshakes;  // the acceptor's; joined after it
};

int ConnectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, kLoopbackAddress, &address.sin_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Two names of one trust bundle, taken in turn from round to round: in each
// round the clients shake hands all at once, and those first in find the
// trust changed and replace the shared context while the others take it. The
// variable changes while every client waits between rounds, as the
// environment may not change under a thread that reads it.
TEST(SharedTlsContext, ManyThreadsShakeHandsWhileTheTrustSettingsChange)
{
    TestAuthority authority("shared-context");
    const TestAuthority::Issued certificate = authority.IssueServerCertificate(kLoopbackAddress);
    const std::string first = authority.CertificatePath();
    const std::string second = first + ".copy.pem";
    std::filesystem::copy_file(first, second);
    TrustFile trust(first);
    HandshakeServer server(certificate, kClients * kRounds);
    ASSERT_TRUE(server.Ready());

    bool useFirst = false;
    std::barrier betweenRounds(kClients, [&]() noexcept {
        TrustFile::Set(useFirst ? first : second);
        useFirst = !useFirst;
    });
    std::atomic<int> started{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                betweenRounds.arrive_and_wait();
                const int fd = ConnectTo(server.Port());
                if (fd < 0)
                    continue;
                const ReadLimits noLimits;
                TlsClient client(noLimits);
                if (client.Start(fd, kLoopbackAddress))
                    ++started;
                client.End();
                ::close(fd);
            }
        });
    }
    for (std::thread &client : clients)
        client.join();
    EXPECT_EQ(started, kClients * kRounds);
}

}  // namespace
