// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/TlsClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

// The type only names the kind of BIO; no index from BIO_get_new_index(), of
// which a process has about 127: one per client would run out.
constexpr int kSocketBioType = BIO_TYPE_SOURCE_SINK;

TlsSocketLink &LinkOf(BIO *bio)
{
    return *static_cast<TlsSocketLink *>(BIO_get_data(bio));
}

// A failed read or write is final (no retry flag): the socket is blocking, and
// a read's EAGAIN only means that its time-out ran out (kDeadlineErrno: the
// check's deadline).
int SocketWrite(BIO *bio, const char *data, int length)
{
    BIO_clear_retry_flags(bio);
    TlsSocketLink &link = LinkOf(bio);
    ssize_t sent;
    while ((sent = ::send(link.fd, data, static_cast<size_t>(length), MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent < 0)
        link.lastErrno = errno;
    return static_cast<int>(sent);
}

int SocketRead(BIO *bio, char *buffer, int capacity)
{
    BIO_clear_retry_flags(bio);
    TlsSocketLink &link = LinkOf(bio);
    const ssize_t received = LimitedReceive(link.fd, buffer, static_cast<size_t>(capacity), *link.limits);
    if (received < 0)
        link.lastErrno = errno;
    return static_cast<int>(received);
}

long SocketControl(BIO *, int command, long, void *)
{
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// A dotted IPv4 or an IPv6 address (without brackets): the certificate must
// hold it as an IP address, and no server name is sent for it.
bool IsAddressLiteral(const char *host)
{
    in6_addr address{};
    return ::inet_pton(AF_INET, host, &address) == 1 || ::inet_pton(AF_INET6, host, &address) == 1;
}

// The trust settings a context is made under: SSL_CERT_FILE and SSL_CERT_DIR
// as they are when it is made (unset and empty are told apart).
struct TrustSettings {
    std::optional<std::string> file;
    std::optional<std::string> dir;
    bool operator==(const TrustSettings &) const = default;
};

std::optional<std::string> Variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TrustSettings CurrentTrust()
{
    return {Variable(X509_get_default_cert_file_env()), Variable(X509_get_default_cert_dir_env())};
}

SSL_CTX *NewContext()
{
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    // A server that ends the connection without a TLS close is taken as a
    // plain close, as on a port without TLS.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // A request for a new handshake gets a refusal (a warning alert) instead
    // of a handshake: a server cannot keep a check busy with handshakes.
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // Each socket read takes whatever has arrived, up to the record buffer's
    // size, instead of a record's header and then its body: a reply costs one
    // recv() instead of two, and the records that came with it wait in the
    // buffer, where the next SSL_read finds them without asking the socket.
    SSL_CTX_set_read_ahead(context, 1);
    if (!SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION)
        || !SSL_CTX_set_default_verify_paths(context)) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

// The clients of the process share the context made under the trust settings
// they find: a context holds every certificate of the trusted authorities,
// read from the bundle when it is made (about 870 KiB for Debian's 144), so one
// per mailbox would cost that much memory per TLS mailbox. A context is used by
// many threads at once only to make connections, which OpenSSL allows once it
// is set up; it lives while a client holds it.
std::shared_ptr<SSL_CTX> SharedContext()
{
    static std::mutex lock;
    static TrustSettings madeUnder;
    static std::weak_ptr<SSL_CTX> made;
    const TrustSettings trust = CurrentTrust();
    std::lock_guard guard(lock);
    std::shared_ptr<SSL_CTX> context = made.lock();
    if (context && madeUnder == trust)
        return context;
    SSL_CTX *fresh = NewContext();
    if (!fresh)
        return nullptr;
    context.reset(fresh, SSL_CTX_free);
    made = context;
    madeUnder = trust;
    return context;
}

}  // namespace

TlsClient::~TlsClient()
{
    End();
    BIO_meth_free(FBioMethod);
}

bool TlsClient::MakeContext()
{
    if (FContext)
        return true;
    if (!FBioMethod) {
        FBioMethod = BIO_meth_new(kSocketBioType, "velmo socket");
        if (!FBioMethod || !BIO_meth_set_write(FBioMethod, SocketWrite)
            || !BIO_meth_set_read(FBioMethod, SocketRead) || !BIO_meth_set_ctrl(FBioMethod, SocketControl))
            return false;
    }
    FContext = SharedContext();
    return FContext != nullptr;
}

bool TlsClient::Start(int fd, const char *host)
{
    End();
    ERR_clear_error();
    FFailure = Failure::Protocol;
    FSocketErrno = 0;
    if (!MakeContext())
        return false;
    FSsl = SSL_new(FContext.get());
    BIO *bio = FSsl ? BIO_new(FBioMethod) : nullptr;
    if (!bio) {
        End();
        return false;
    }
    FLink = TlsSocketLink{fd, &FLimits, 0};
    // Reads wait for application data, whatever records (session tickets) come first.
    SSL_set_mode(FSsl, SSL_MODE_AUTO_RETRY);
    BIO_set_data(bio, &FLink);
    BIO_set_init(bio, 1);
    SSL_set_bio(FSsl, bio, bio);

    const char *name = host ? host : "";
    const bool named = IsAddressLiteral(name)
                           ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl), name) == 1
                           : SSL_set_tlsext_host_name(FSsl, name) == 1 && SSL_set1_host(FSsl, name) == 1;
    if (!named) {
        End();
        return false;
    }
    const int result = SSL_connect(FSsl);
    if (result == 1)
        return true;
    Failed(result);
    End();
    return false;
}

bool TlsClient::Send(const char *data, int32_t length)
{
    ERR_clear_error();
    FLink.lastErrno = 0;
    const int result = SSL_write(FSsl, data, length);
    if (result > 0)
        return true;
    Failed(result);
    return false;
}

// One SSL_read: the application data of one record at most. A reply may come
// in several records, at different moments; the caller reads on up to its line
// end.
int32_t TlsClient::Receive(char *buffer, int32_t capacity)
{
    ERR_clear_error();
    FLink.lastErrno = 0;
    const int result = SSL_read(FSsl, buffer, capacity);
    if (result > 0)
        return result;
    const int error = SSL_get_error(FSsl, result);
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && FLink.lastErrno == 0))
        return 0;
    Failed(result);
    return -1;
}

void TlsClient::End()
{
    SSL_free(FSsl);  // frees the BIO too; no TLS close is sent
    FSsl = nullptr;
    FLink = TlsSocketLink{};
}

// Sorts the failure of an SSL call: a socket errno, a certificate that did not
// verify, or a TLS failure (which includes the peer closing mid-handshake).
void TlsClient::Failed(int result)
{
    if (FLink.lastErrno != 0) {
        FFailure = Failure::Socket;
        FSocketErrno = FLink.lastErrno;
    } else if (SSL_get_error(FSsl, result) == SSL_ERROR_SSL && SSL_get_verify_result(FSsl) != X509_V_OK) {
        FFailure = Failure::Certificate;
    } else {
        FFailure = Failure::Protocol;
    }
    ERR_clear_error();
}
