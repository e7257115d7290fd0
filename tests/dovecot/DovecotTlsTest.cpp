// SPDX-License-Identifier: GPL-3.0-or-later
// Checks over POP3 with implicit TLS against a private Dovecot server that
// requires TLS, with a certificate of an authority made for this test and
// trusted only by this process, through SSL_CERT_FILE.
#include "mail/Pop3.h"
#include "mail/Pop3Check.h"
#include "mail/ResultCodes.h"
#include "tests/support/TestHostNames.h"
#include "tests/support/dovecot/DovecotServer.h"
#include "tests/support/dovecot/TestAuthority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char *kPassword = "s3cret";
constexpr const char *kTrustVariable = "SSL_CERT_FILE";
// The only name in the server's certificate; it resolves to 127.0.0.1.
constexpr const char *kServerName = "localhost";
// The only name in the certificate of a second server, issued by the same
// authority: a certificate that verifies, for another host than localhost.
constexpr const char *kOtherHostName = "other.example";
// The only name in the certificate of a third server: an IP address.
constexpr const char *kServerAddress = "::1";

// Points SSL_CERT_FILE at a file for the object's life, then puts back what
// was there. A session reads it when it makes its TLS context, at its first
// TLS connect. Set only while no other thread of the process runs.
class TrustedCertificates {
public:
    explicit TrustedCertificates(const std::string &path)
    {
        if (const char *old = std::getenv(kTrustVariable))
            FOld = old;
        ::setenv(kTrustVariable, path.c_str(), 1);
    }
    ~TrustedCertificates()
    {
        if (FOld)
            ::setenv(kTrustVariable, FOld->c_str(), 1);
        else
            ::unsetenv(kTrustVariable);
    }
    TrustedCertificates(const TrustedCertificates &) = delete;
    TrustedCertificates &operator=(const TrustedCertificates &) = delete;

private:
    std::optional<std::string> FOld;
};

int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

class DovecotTls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            authority = std::make_unique<TestAuthority>("Velmo Test Authority");
            stranger = std::make_unique<TestAuthority>("Velmo Stranger Authority");
            const TestAuthority::Issued issued = authority->IssueServerCertificate(kServerName);
            server = std::make_unique<DovecotServer>(DovecotServer::TlsFiles{issued.certificatePath, issued.keyPath});
            const TestAuthority::Issued otherHosts = authority->IssueServerCertificate(kOtherHostName);
            otherHostsServer = std::make_unique<DovecotServer>(
                DovecotServer::TlsFiles{otherHosts.certificatePath, otherHosts.keyPath});
            const TestAuthority::Issued addressOnly = authority->IssueServerCertificate(kServerAddress);
            addressServer = std::make_unique<DovecotServer>(
                DovecotServer::TlsFiles{addressOnly.certificatePath, addressOnly.keyPath});
        } catch (const std::exception &e) {
            startError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        addressServer.reset();
        otherHostsServer.reset();
        server.reset();
        stranger.reset();
        authority.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(server && otherHostsServer && addressServer) << "Dovecot with TLS did not start: " << startError;
        trust.emplace(authority->CertificatePath());
    }
    void TearDown() override { trust.reset(); }

    // A new user holding count letters on the server (the first unless told
    // otherwise), as mailbox settings with letter "0" for the name localhost.
    static mailInfo MailboxWith(const std::string &user, int count, DovecotServer &on = *server)
    {
        mailInfo info = on.AddMailbox(user, kPassword, count);
        info.host = kServerName;
        return info;
    }

    // A session that takes the mailbox's port for the TLS port.
    static std::unique_ptr<TPOP3> SessionFor(const mailInfo &info)
    {
        auto session = std::make_unique<TPOP3>();
        session->SetSettings(info);
        session->SetTlsPorts({static_cast<uint16_t>(info.port)});
        return session;
    }

    std::optional<TrustedCertificates> trust;
    static inline std::unique_ptr<TestAuthority> authority;
    static inline std::unique_ptr<TestAuthority> stranger;
    static inline std::unique_ptr<DovecotServer> server;
    static inline std::unique_ptr<DovecotServer> otherHostsServer;
    static inline std::unique_ptr<DovecotServer> addressServer;
    static inline std::string startError;
};

// The same checks as over plain POP3, with the same counts.
TEST_F(DovecotTls, ChecksFindTheSameLettersAsOverPlainPop3)
{
    auto session = SessionFor(MailboxWith("reader", 25));

    ASSERT_EQ(RunPop3Check(*session), 0) << server->Log();
    EXPECT_EQ(session->LetterCount(), 25);
    EXPECT_EQ(session->NewCount(), 25);

    session->MarkRead();
    const std::string firstMark = session->GetSettings().letter;
    EXPECT_NE(firstMark, "0");
    ASSERT_EQ(RunPop3Check(*session), 0) << server->Log();
    EXPECT_EQ(session->NewCount(), 0);

    server->Deliver("reader", 1);
    ASSERT_EQ(RunPop3Check(*session), 0) << server->Log();
    EXPECT_EQ(session->LetterCount(), 26);
    EXPECT_EQ(session->NewCount(), 1);

    session->MarkRead();
    EXPECT_GT(session->GetSettings().letter, firstMark);
    ASSERT_EQ(RunPop3Check(*session), 0) << server->Log();
    EXPECT_EQ(session->LetterCount(), 26);
    EXPECT_EQ(session->NewCount(), 0);

    auto empty = SessionFor(MailboxWith("empty", 0));
    ASSERT_EQ(RunPop3Check(*empty), 0) << server->Log();
    EXPECT_EQ(empty->LetterCount(), 0);
    EXPECT_EQ(empty->NewCount(), 0);
}

// The host name is checked as well as the authority: a certificate of the
// trusted authority for another host fails as one of an unknown authority. A
// host given as an address must be held by the certificate as that address,
// whatever form the address is written in; a name of the address is not enough.
TEST_F(DovecotTls, ACertificateThatDoesNotVerifyFailsWithTheCertificateCode)
{
    const mailInfo mailbox = MailboxWith("verified", 3);
    const mailInfo otherHostsMailbox = MailboxWith("verified", 3, *otherHostsServer);
    const mailInfo addressMailbox = MailboxWith("verified", 3, *addressServer);
    struct Case {
        const char *name;
        const char *host;
        const mailInfo &mailbox;  // on the server whose certificate is checked
        bool trustStranger;       // trust only another authority than the server's
        int32_t code;
    };
    const Case cases[] = {
        {"trusted authority, the certificate's name", kServerName, mailbox, false, pop3code::kOk},
        {"the server's address, not its name", "127.0.0.1", mailbox, false, pop3code::kCertificateRejected},
        {"the server's IPv6 address, not its name", "::1", mailbox, false, pop3code::kCertificateRejected},
        {"unknown authority", kServerName, mailbox, true, pop3code::kCertificateRejected},
        {"trusted authority, another host's certificate", kServerName, otherHostsMailbox, false,
         pop3code::kCertificateRejected},
        {"the certificate's IPv6 address", "::1", addressMailbox, false, pop3code::kOk},
        {"the certificate's IPv6 address in brackets", "[::1]", addressMailbox, false, pop3code::kOk},
        {"the certificate's IPv6 address written out", "0:0:0:0:0:0:0:1", addressMailbox, false,
         pop3code::kOk},
        {"the certificate's IPv6 address, unknown authority", "::1", addressMailbox, true,
         pop3code::kCertificateRejected},
        {"a name of the certificate's address", kIpv6OnlyHost, addressMailbox, false,
         pop3code::kCertificateRejected},
        {"another address of the same server", "127.0.0.1", addressMailbox, false,
         pop3code::kCertificateRejected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TrustedCertificates> strangerOnly;
        if (c.trustStranger)
            strangerOnly.emplace(stranger->CertificatePath());
        mailInfo info = c.mailbox;
        info.host = c.host;
        auto session = SessionFor(info);
        EXPECT_EQ(RunPop3Check(*session), c.code);
        EXPECT_EQ(session->LetterCount(), c.code == pop3code::kOk ? 3 : 0);
    }
}

// Sessions share the context made under the trust settings they find: a
// session made after the trusted authorities changed reads the new ones,
// while a session that already checked keeps the ones it was made with, both
// with the other still alive.
TEST_F(DovecotTls, ASessionTrustsTheAuthoritiesSetWhenItFirstConnects)
{
    const mailInfo mailbox = MailboxWith("trusting", 2);
    auto trustingFirst = SessionFor(mailbox);
    ASSERT_EQ(RunPop3Check(*trustingFirst), pop3code::kOk) << server->Log();
    auto trustingToo = SessionFor(mailbox);
    ASSERT_EQ(RunPop3Check(*trustingToo), pop3code::kOk) << server->Log();
    {
        TrustedCertificates strangerOnly(stranger->CertificatePath());
        auto doubting = SessionFor(mailbox);
        EXPECT_EQ(RunPop3Check(*doubting), pop3code::kCertificateRejected) << server->Log();
        EXPECT_EQ(RunPop3Check(*trustingFirst), pop3code::kOk) << server->Log();
        // Back to the server's authority while the doubting session lives.
        TrustedCertificates serversOwn(authority->CertificatePath());
        auto trustingAgain = SessionFor(mailbox);
        EXPECT_EQ(RunPop3Check(*trustingAgain), pop3code::kOk) << server->Log();
        EXPECT_EQ(RunPop3Check(*doubting), pop3code::kCertificateRejected) << server->Log();
    }
    EXPECT_EQ(RunPop3Check(*trustingToo), pop3code::kOk) << server->Log();
    EXPECT_EQ(trustingToo->LetterCount(), 2);
}

TEST_F(DovecotTls, AThousandChecksLeaveNoDescriptorBehind)
{
    auto session = SessionFor(MailboxWith("often", 1));
    const int before = OpenDescriptorCount();
    int failed = 0;
    for (int i = 0; i < 1000; ++i)
        failed += RunPop3Check(*session) != pop3code::kOk;
    EXPECT_EQ(failed, 0) << server->Log();
    EXPECT_EQ(session->LetterCount(), 1);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// In a long walk the server sends some replies in two TLS records, the second
// a moment after the first: a receive takes the whole reply, as a plain receive
// does (while a receive took one record, the check failed with 100 after about
// 300 letters, on a reply of "+O").
TEST_F(DovecotTls, ALongWalkGetsEveryReplyWhole)
{
    constexpr int kLetters = 2000;
    auto session = SessionFor(MailboxWith("long", kLetters));
    ASSERT_EQ(RunPop3Check(*session), 0) << server->Log();
    EXPECT_EQ(session->LetterCount(), kLetters);
    EXPECT_EQ(session->NewCount(), kLetters);
}

}  // namespace
