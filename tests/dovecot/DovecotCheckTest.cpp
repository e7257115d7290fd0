// SPDX-License-Identifier: GPL-3.0-or-later
// Checks of real maildrops on a private Dovecot POP3 server, run step by step as
// a mailbox's check thread runs them.
#include "mail/Pop3.h"
#include "mail/Pop3Check.h"
#include "mail/ResultCodes.h"
#include "tests/dovecot/Pop3Probe.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/TestHostNames.h"
#include "tests/support/dovecot/DovecotServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kPassword = "s3cret";

// Every test suite made from this class runs against a Dovecot server of its
// own, started before the suite's first test and stopped after its last.
class DovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            server = std::make_unique<DovecotServer>();
        } catch (const std::exception &e) {
            startError = e.what();
        }
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { ASSERT_TRUE(server) << "Dovecot did not start: " << startError; }

    // A new user holding count letters, as mailbox settings with letter "0".
    static mailInfo MailboxWith(const std::string &user, int count)
    {
        return server->AddMailbox(user, kPassword, count);
    }

    static std::string UidOf(const std::string &user, int messageNumber)
    {
        Pop3Probe probe(server->Port(), user, kPassword);
        return probe.Uid(messageNumber);
    }

    static inline std::unique_ptr<DovecotServer> server;
    static inline std::string startError;
};

// Logins that succeed.
class DovecotCheck : public DovecotTest {};

// Dovecot slows down every login from an address for a while after a refused
// password (the next one by about four seconds), so refusals run against a
// server of their own, and only one of them.
class DovecotLogin : public DovecotTest {};

TEST_F(DovecotCheck, FirstCheckFindsEveryLetterNewThenOnlyLettersAfterMarkRead)
{
    TPOP3 session;
    session.SetSettings(MailboxWith("reader", 25));

    ASSERT_EQ(RunPop3Check(session), 0) << server->Log();
    EXPECT_EQ(session.LetterCount(), 25);
    EXPECT_EQ(session.NewCount(), 25);

    session.MarkRead();
    EXPECT_EQ(session.NewCount(), 0);
    EXPECT_EQ(session.GetSettings().letter, UidOf("reader", 25));

    server->Deliver("reader", 1);
    ASSERT_EQ(RunPop3Check(session), 0) << server->Log();
    EXPECT_EQ(session.LetterCount(), 26);
    EXPECT_EQ(session.NewCount(), 1);

    session.MarkRead();
    EXPECT_EQ(session.GetSettings().letter, UidOf("reader", 26));
    ASSERT_EQ(RunPop3Check(session), 0) << server->Log();
    EXPECT_EQ(session.LetterCount(), 26);
    EXPECT_EQ(session.NewCount(), 0);
}

// A stored letter taken from an earlier run of the program: the letters after it
// are new, and marking as read moves the letter to the newest one, never back.
TEST_F(DovecotCheck, StoredLetterDecidesWhichLettersAreNew)
{
    const mailInfo mailbox = MailboxWith("keeper", 25);
    struct Case {
        int readThrough;  // message number whose uid is the stored letter; 0 for "0"
        int expectedNew;
    };
    const std::vector<Case> cases{{0, 25}, {1, 24}, {20, 5}, {24, 1}, {25, 0}};
    const std::string newest = UidOf("keeper", 25);

    for (const Case &c : cases) {
        SCOPED_TRACE("letter read through message " + std::to_string(c.readThrough));
        mailInfo info = mailbox;
        info.letter = c.readThrough == 0 ? "0" : UidOf("keeper", c.readThrough);
        TPOP3 session;
        session.SetSettings(info);

        ASSERT_EQ(RunPop3Check(session), 0) << server->Log();
        EXPECT_EQ(session.LetterCount(), 25);
        EXPECT_EQ(session.NewCount(), c.expectedNew);
        EXPECT_EQ(session.GetSettings().letter, info.letter);

        session.MarkRead();
        EXPECT_EQ(session.GetSettings().letter, newest);
    }
}

// Whether the server's log has a login of the user from ::1.
bool LoggedInFromIpv6Loopback(const std::string &log, const std::string &user)
{
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("Login: user=<" + user + ">") != std::string::npos
            && line.find("rip=::1,") != std::string::npos)
            return true;
    }
    return false;
}

// The server listens on ::1 as well: a mailbox reaches it by an IPv6 address,
// by a name of ::1 alone, and by a name whose first address (127.0.0.2, where
// a port at the server's number never answers) stays silent.
TEST_F(DovecotCheck, MailboxesReachTheServerOverIpv6)
{
    const UnansweringPort silentFirst(kTwoAddressFirst, static_cast<uint16_t>(server->Port()));
    struct Case {
        const char *user;
        const char *host;
    };
    const Case cases[] = {
        {"literal", "::1"},
        {"bracketed", "[::1]"},
        {"ipv6name", kIpv6OnlyHost},
        {"secondaddress", kTwoAddressHost},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        mailInfo info = MailboxWith(c.user, 4);
        info.host = c.host;
        TPOP3 session;
        session.SetSettings(info);

        ASSERT_EQ(RunPop3Check(session), 0) << server->Log();
        EXPECT_EQ(session.LetterCount(), 4);
        EXPECT_EQ(session.NewCount(), 4);

        session.MarkRead();
        server->Deliver(c.user, 2);
        ASSERT_EQ(RunPop3Check(session), 0) << server->Log();
        EXPECT_EQ(session.LetterCount(), 6);
        EXPECT_EQ(session.NewCount(), 2);
        EXPECT_TRUE(LoggedInFromIpv6Loopback(server->Log(), c.user)) << server->Log();
    }
}

TEST_F(DovecotCheck, EmptyMaildropHasNoLetters)
{
    TPOP3 session;
    session.SetSettings(MailboxWith("empty", 0));

    ASSERT_EQ(RunPop3Check(session), 0) << server->Log();
    EXPECT_EQ(session.LetterCount(), 0);
    EXPECT_EQ(session.NewCount(), 0);
    session.MarkRead();
    EXPECT_EQ(session.GetSettings().letter, "0");
}

// What the other tests rely on: the server numbers the fixture's letters in
// delivery order, and its unique ids grow as text in the same order.
TEST_F(DovecotCheck, ServerNumbersLettersInDeliveryOrder)
{
    constexpr int kLetters = 40;
    MailboxWith("ordered", kLetters);
    Pop3Probe probe(server->Port(), "ordered", kPassword);
    const std::string subject = "\nSubject: Letter ";

    long previousNumber = -1;
    std::string previousUid;
    for (int n = 1; n <= kLetters; ++n) {
        SCOPED_TRACE("message " + std::to_string(n));
        const std::string headers = probe.Command("TOP " + std::to_string(n) + " 0", true);
        const size_t at = headers.find(subject);
        ASSERT_NE(at, std::string::npos) << headers;
        const long number = std::stol(headers.substr(at + subject.size()));
        EXPECT_GT(number, previousNumber);
        previousNumber = number;

        const std::string uid = probe.Uid(n);
        EXPECT_LT(previousUid, uid);  // std::string compares as unsigned bytes
        previousUid = uid;
    }
}

TEST_F(DovecotLogin, WrongPasswordEndsTheCheckAtPass)
{
    mailInfo mailbox = MailboxWith("owner", 3);
    mailbox.password = "not-the-password";
    TPOP3 session;
    session.SetSettings(mailbox);

    EXPECT_EQ(RunPop3Check(session), pop3code::kPassRefused) << server->Log();
    EXPECT_EQ(session.LetterCount(), 0);
    EXPECT_EQ(session.NewCount(), 0);
}

}  // namespace
