// SPDX-License-Identifier: GPL-3.0-or-later
// Checks that turn a plain POP3 connection into TLS with STLS, against a
// private Dovecot server that offers STLS on its plain port and takes a login
// only inside TLS, with a certificate of an authority made for this test and
// trusted only by this process.
#include "mail/Pop3.h"
#include "mail/Pop3Check.h"
#include "mail/ResultCodes.h"
#include "mail/ServerWords.h"
#include "tests/support/SelfSignedCertificate.h"
#include "tests/support/dovecot/DovecotServer.h"
#include "tests/support/dovecot/TestAuthority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr const char *kPassword = "s3cret";
// The only name in the server's certificate; it resolves to 127.0.0.1.
constexpr const char *kServerName = "localhost";
// How long the server's log may take to show a login, and how often it is read meanwhile.
constexpr auto kLogBound = std::chrono::seconds(30);
constexpr auto kLogPoll = std::chrono::milliseconds(20);

class DovecotStartTls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            authority = std::make_unique<TestAuthority>("Velmo Test Authority");
            const TestAuthority::Issued issued = authority->IssueServerCertificate(kServerName);
            server = std::make_unique<DovecotServer>(DovecotServer::TlsFiles{issued.certificatePath, issued.keyPath},
                                                     DovecotServer::TlsMode::kStartTls);
        } catch (const std::exception &e) {
            startError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        server.reset();
        authority.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(server) << "Dovecot with STLS did not start: " << startError;
        trust.emplace(authority->CertificatePath());
    }
    void TearDown() override { trust.reset(); }

    static mailInfo MailboxWith(const std::string &user, int count, ConnectionSecurity security)
    {
        mailInfo info = server->AddMailbox(user, kPassword, count);
        info.host = kServerName;
        info.security = security;
        return info;
    }

    // The lines of the server's log that record a login of this user.
    static std::string LoginLines(const std::string &user)
    {
        std::istringstream log(server->Log());
        std::string lines;
        for (std::string line; std::getline(log, line);) {
            if (line.find("Login: user=<" + user + ">") != std::string::npos)
                lines += line + "\n";
        }
        return lines;
    }

    std::optional<ScopedTrust> trust;
    static inline std::unique_ptr<TestAuthority> authority;
    static inline std::unique_ptr<DovecotServer> server;
    static inline std::string startError;
};

TEST_F(DovecotStartTls, ChecksCountTheLettersInsideTls)
{
    TPOP3 session;
    session.SetSettings(MailboxWith("stls-reader", 7, ConnectionSecurity::kStartTls));
    ASSERT_EQ(RunPop3Check(session), pop3code::kOk) << server->Log();
    EXPECT_EQ(session.LetterCount(), 7);
    EXPECT_EQ(session.NewCount(), 7);

    session.MarkRead();
    server->Deliver("stls-reader", 2);
    ASSERT_EQ(RunPop3Check(session), pop3code::kOk) << server->Log();
    EXPECT_EQ(session.LetterCount(), 9);
    EXPECT_EQ(session.NewCount(), 2);

    // The server logged both logins as made over TLS (its log process writes
    // them a moment after the session began).
    const auto loginCount = [](const std::string &lines) { return std::count(lines.begin(), lines.end(), '\n'); };
    std::string logins = LoginLines("stls-reader");
    const auto deadline = std::chrono::steady_clock::now() + kLogBound;
    while (loginCount(logins) < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLogPoll);
        logins = LoginLines("stls-reader");
    }
    EXPECT_EQ(loginCount(logins), 2) << server->Log();
    std::istringstream lines(logins);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find(", TLS"), std::string::npos) << line;
}

// Inside TLS, a wrong password is refused in the server's own words, which
// the session keeps. With a certificate of an authority the session does not
// trust, the login never goes out and the server logs none.
TEST_F(DovecotStartTls, RefusalsAndUntrustedCertificates)
{
    mailInfo wrong = MailboxWith("stls-wrong", 1, ConnectionSecurity::kStartTls);
    wrong.password = "not the password";
    TPOP3 refused;
    refused.SetSettings(wrong);
    EXPECT_EQ(RunPop3Check(refused), pop3code::kPassRefused) << server->Log();
    const std::string words = serverwords::FromReply(refused.Refusal());
    EXPECT_EQ(serverwords::CodeOf(words), serverwords::ResponseCode::kAuth) << refused.Refusal();

    const TestAuthority stranger("Velmo Stranger Authority");
    const ScopedTrust strangerOnly(stranger.CertificatePath());
    TPOP3 doubting;
    doubting.SetSettings(MailboxWith("stls-doubting", 1, ConnectionSecurity::kStartTls));
    EXPECT_EQ(RunPop3Check(doubting), pop3code::kCertificateRejected);
    EXPECT_EQ(LoginLines("stls-doubting"), "") << server->Log();
}

}  // namespace
