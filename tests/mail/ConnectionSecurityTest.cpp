// SPDX-License-Identifier: GPL-3.0-or-later
// A mailbox's connection security against servers of the test's own: STLS
// before the login (what goes out in plain text, what goes inside TLS, and
// that the login never leaves outside TLS when anything goes wrong), implicit
// TLS on any port, the plain session of "auto" on another port than 995, and
// a security the program does not know.
#include "mail/Pop3.h"
#include "mail/ResultCodes.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"
#include "tests/support/TlsPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kBound = 60s;
constexpr int32_t kLongReadMs = 10000;

const std::string kGreeting = "+OK ready\r\n";
const std::string kCapaWithStls = "+OK\r\nUSER\r\nSTLS\r\nPIPELINING\r\n.\r\n";
const std::string kStlsAccepted = "+OK Begin TLS\r\n";
// What a check says inside TLS to a server without CAPA there.
const std::vector<std::string> kCheckInsideTls = {"+OK\r\n", "+OK\r\n", "+OK 1 10\r\n", "+OK 1 a1\r\n",
                                                  "+OK bye\r\n"};
const std::string kCheckInsideTlsSent = "CAPA\r\nUSER user\r\nPASS secret\r\nSTAT\r\nUIDL 1\r\nQUIT\r\n";

TlsPop3Server::Options StartTlsServer(std::vector<std::string> plainReplies, bool startTls)
{
    TlsPop3Server::Options options;
    options.plainReplies = std::move(plainReplies);
    options.startTls = startTls;
    options.replies = kCheckInsideTls;
    return options;
}

// A session of the test mailbox at the server's port with this security; the
// port is no TLS port unless the security makes it one.
mailInfo Settings(uint16_t port, ConnectionSecurity security, const char *host = kLoopbackAddress)
{
    mailInfo settings = TestMailbox(port);
    settings.host = host;
    settings.timeout = kLongReadMs;
    settings.security = security;
    return settings;
}

// Checks in turn with one session, trusting the certificate when one is
// given; a check still running after kBound fails the test and is cut short.
std::vector<CheckOutcome> Checks(const mailInfo &settings, const std::optional<std::string> &trusted, int count = 1)
{
    std::optional<ScopedTrust> trust;
    if (trusted)
        trust.emplace(*trusted);
    TPOP3 pop;
    pop.SetSettings(settings);
    std::vector<CheckOutcome> outcomes;
    for (int i = 0; i < count; ++i) {
        auto check = std::async(std::launch::async, [&] { return RunCheck(pop); });
        if (check.wait_for(kBound) != std::future_status::ready) {
            ADD_FAILURE() << "the check did not end";
            pop.Abort();
        }
        outcomes.push_back(check.get());
    }
    return outcomes;
}

TEST(ConnectionSecurity, StartTlsChecksInsideTlsAndAsksForTheCapabilitiesAtEveryCheck)
{
    TlsPop3Server server(StartTlsServer({kGreeting, kCapaWithStls, kStlsAccepted}, true));
    const std::vector<CheckOutcome> outcomes =
        Checks(Settings(server.Port(), ConnectionSecurity::kStartTls), server.CertificatePath(), 2);
    for (const CheckOutcome &outcome : outcomes) {
        EXPECT_EQ(outcome.code, pop3code::kOk);
        EXPECT_EQ(outcome.steps, 5);
        EXPECT_EQ(outcome.letterCount, 1);
        EXPECT_EQ(outcome.newCount, 1);
    }
    server.Stop();
    EXPECT_EQ(server.Handshakes(), 2u);
    // Before TLS: the capabilities and STLS alone, at each check. Inside TLS
    // the capabilities are asked for anew (PIPELINING listed before TLS counts
    // for nothing there), and the server without CAPA inside TLS is asked no
    // more at the second check.
    EXPECT_EQ(server.PlainReceived(), "CAPA\r\nSTLS\r\nCAPA\r\nSTLS\r\n");
    EXPECT_EQ(server.Received(), kCheckInsideTlsSent + "USER user\r\nPASS secret\r\nSTAT\r\nUIDL 1\r\nQUIT\r\n");
}

// Whatever goes wrong before the session is inside TLS ends the check with
// its own code, and neither USER nor PASS ever leaves, in any form.
TEST(ConnectionSecurity, StartTlsNeverSendsTheLoginOutsideTls)
{
    struct Case {
        const char *name;
        std::vector<std::string> plainReplies;
        bool startTls;
        bool trusted;
        const char *host;
        int32_t code;
        const char *plainSent;
    };
    const Case cases[] = {
        {"no STLS among the capabilities", {kGreeting, "+OK\r\nUSER\r\nPIPELINING\r\n.\r\n"}, false, true,
         kLoopbackAddress, pop3code::kStlsNotOffered, "CAPA\r\n"},
        {"no CAPA", {kGreeting, "-ERR unknown command\r\n"}, false, true, kLoopbackAddress,
         pop3code::kStlsNotOffered, "CAPA\r\n"},
        {"STLS refused", {kGreeting, kCapaWithStls, "-ERR not now\r\n"}, false, true, kLoopbackAddress,
         pop3code::kStlsRefused, "CAPA\r\nSTLS\r\n"},
        {"bytes after the +OK to STLS, in the same packet",
         {kGreeting, kCapaWithStls, kStlsAccepted + "+OK\r\n+OK\r\n"}, true, true, kLoopbackAddress,
         pop3code::kStlsExtraBytes, "CAPA\r\nSTLS\r\n"},
        {"certificate of an authority not trusted", {kGreeting, kCapaWithStls, kStlsAccepted}, true, false,
         kLoopbackAddress, pop3code::kCertificateRejected, "CAPA\r\nSTLS\r\n"},
        {"certificate for another name", {kGreeting, kCapaWithStls, kStlsAccepted}, true, true, "localhost",
         pop3code::kCertificateRejected, "CAPA\r\nSTLS\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TlsPop3Server server(StartTlsServer(c.plainReplies, c.startTls));
        const std::optional<std::string> trusted =
            c.trusted ? std::optional<std::string>(server.CertificatePath()) : std::nullopt;
        const CheckOutcome outcome =
            Checks(Settings(server.Port(), ConnectionSecurity::kStartTls, c.host), trusted).front();
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.steps, 2);
        server.Stop();
        EXPECT_EQ(server.PlainReceived(), c.plainSent);
        EXPECT_EQ(server.Received(), "");
        EXPECT_EQ(server.Wire().find("USER"), std::string::npos);
        EXPECT_EQ(server.Wire().find("PASS"), std::string::npos);
        EXPECT_EQ(server.Wire().find("secret"), std::string::npos);
    }
}

// With STLS, the session never falls back to plain text, whether the server
// stopped offering it since an earlier check or offers nothing at all.
TEST(ConnectionSecurity, StartTlsDoesNotFallBackAfterAnEarlierSuccess)
{
    TlsPop3Server secure(StartTlsServer({kGreeting, kCapaWithStls, kStlsAccepted}, true));
    TPOP3 pop;
    mailInfo settings = Settings(secure.Port(), ConnectionSecurity::kStartTls);
    {
        const ScopedTrust trust(secure.CertificatePath());
        pop.SetSettings(settings);
        ASSERT_EQ(RunCheck(pop).code, pop3code::kOk);
    }
    // The same session, pointed at a server that no longer lists STLS.
    ScriptedPop3Server plain(Replies({"+OK ready", "+OK\r\nUSER\r\nPIPELINING\r\n.", "+OK", "+OK", "+OK 0 0", "+OK"}));
    plain.SetCapaScripted(true);
    settings.port = plain.Port();
    pop.SetSettings(settings);
    EXPECT_EQ(RunCheck(pop).code, pop3code::kStlsNotOffered);
    plain.Stop();
    EXPECT_EQ(plain.Received(0), "CAPA\r\n");
}

// "tls" speaks TLS from the first byte on any port, here one that is no TLS
// port of the session.
TEST(ConnectionSecurity, TlsSpeaksTlsOnAnyPort)
{
    TlsPop3Server::Options options;
    options.replies = {kGreeting, "+OK\r\n", "+OK\r\n", "+OK 1 10\r\n", "+OK 1 a1\r\n", "+OK bye\r\n"};
    TlsPop3Server server(options);
    const CheckOutcome outcome =
        Checks(Settings(server.Port(), ConnectionSecurity::kTls), server.CertificatePath()).front();
    EXPECT_EQ(outcome.code, pop3code::kOk);
    EXPECT_EQ(outcome.letterCount, 1);
    server.Stop();
    EXPECT_EQ(server.Handshakes(), 1u);
    EXPECT_EQ(server.Received(), kCheckInsideTlsSent);
}

// "auto" on another port than 995 is the plain session of a mailbox whose file
// names no security, byte for byte and packet for packet.
TEST(ConnectionSecurity, AutoOnAPlainPortSendsWhatAlwaysWentThere)
{
    ScriptedPop3Server server(Replies({"+OK ready", "+OK", "+OK", "+OK 2 20", "+OK 2 b2", "+OK 1 a1", "+OK bye"}));
    const CheckOutcome outcome = Checks(Settings(server.Port(), ConnectionSecurity::kAuto), std::nullopt).front();
    EXPECT_EQ(outcome.code, pop3code::kOk);
    EXPECT_EQ(outcome.letterCount, 2);
    server.Stop();
    EXPECT_EQ(server.Received(0), "CAPA\r\nUSER user\r\nPASS secret\r\nSTAT\r\nUIDL 2\r\nUIDL 1\r\nQUIT\r\n");
    EXPECT_EQ(server.Packets(0), (std::vector<std::string>{"CAPA\r\n", "USER user\r\n", "PASS secret\r\n",
                                                           "STAT\r\n", "UIDL 2\r\n", "UIDL 1\r\n", "QUIT\r\n"}));
}

// A security the options file names and the program does not know: no
// connection at all.
TEST(ConnectionSecurity, AnUnknownSecurityDoesNotConnect)
{
    ScriptedPop3Server server(Replies({"+OK ready", "+OK", "+OK", "+OK 0 0", "+OK"}));
    const CheckOutcome outcome =
        Checks(Settings(server.Port(), ConnectionSecurity::kUnknown), std::nullopt).front();
    EXPECT_EQ(outcome.code, pop3code::kSecurityUnknown);
    EXPECT_EQ(outcome.steps, 1);
    server.Stop();
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

}  // namespace
