// SPDX-License-Identifier: GPL-3.0-or-later
// Servers that would keep a check going for ever, each read of theirs in
// time: every check ends, by its time limit or by the bound of its walk.
#include "mail/Clientsocket.h"
#include "mail/Pop3.h"
#include "mail/ResultCodes.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/ScriptedMaildrop.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using S = ScriptedPop3Server;

namespace {

// How long a test waits for a check that must end far sooner.
constexpr auto kBound = 60s;
// The check's time limit in these tests, and a receive time-out that no
// pause of these servers comes near.
constexpr auto kShortLimit = 2s;
constexpr int32_t kLongReadMs = 10000;

// Runs one check on its own thread; a check still running after kBound fails
// the test and is cut short, so that the test ends.
CheckOutcome CheckWithin(TPOP3 &pop)
{
    auto check = std::async(std::launch::async, [&] { return RunCheck(pop); });
    if (check.wait_for(kBound) != std::future_status::ready) {
        ADD_FAILURE() << "the check did not end";
        pop.Abort();
    }
    return check.get();
}

std::size_t Occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(HostileServer, AServerThatDripsItsRepliesMeetsTheChecksTimeLimit)
{
    struct Case {
        const char *name;
        S::Script script;
        int steps;
    };
    // A byte every 20 ms: each read is answered in time, the line never ends
    // before the time limit.
    const std::string endless = "+OK " + std::string(TClientSocks::kMaxReplyLength, 'x') + "\r\n";
    const Case cases[] = {
        {"greeting", {S::Drip(endless, 20ms)}, 1},
        {"reply to PASS", {S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Drip(endless, 20ms)}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S server(c.script);
        TPOP3 pop;
        mailInfo settings = TestMailbox(server.Port());
        settings.timeout = kLongReadMs;
        pop.SetSettings(settings);
        pop.SetCheckTimeLimit(kShortLimit);
        const CheckOutcome outcome = CheckWithin(pop);
        EXPECT_EQ(outcome.code, pop3code::kCheckTooLong);
        EXPECT_EQ(outcome.steps, c.steps);
    }
}

// Each check has a time limit of its own: the clock starts anew at its connect.
TEST(HostileServer, TheTimeLimitCountsFromEachChecksConnect)
{
    S server(Replies({"+OK", "+OK", "+OK", "+OK 0 0", "+OK"}));
    TPOP3 pop;
    pop.SetSettings(TestMailbox(server.Port()));
    pop.SetCheckTimeLimit(kShortLimit);
    EXPECT_EQ(CheckWithin(pop).code, pop3code::kOk);
    std::this_thread::sleep_for(kShortLimit * 2);  // longer than a limit that kept counting
    EXPECT_EQ(CheckWithin(pop).code, pop3code::kOk);
}

// A server that claims two billion letters, each a newer id than the last:
// the walk asks about kMaxWalkSteps of them, by number (a listing of so many
// is not asked for), and counts every one as new.
TEST(HostileServer, AWalkOverEndlessNewerIdsStopsAtItsBound)
{
    constexpr int32_t kClaimed = 2000000000;
    S server({S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK\r\n"),
              S::Reply("+OK " + std::to_string(kClaimed) + " 1\r\n"),
              S::AnswerEach([](std::size_t k) { return "+OK 1 " + std::to_string(1000000000 - k) + "\r\n"; })});
    TPOP3 pop;
    pop.SetSettings(TestMailbox(server.Port()));
    const CheckOutcome outcome = CheckWithin(pop);
    EXPECT_EQ(outcome.code, pop3code::kOk);
    EXPECT_EQ(outcome.steps, 5);
    EXPECT_EQ(outcome.letterCount, kClaimed);
    EXPECT_EQ(outcome.newCount, kClaimed);
    ASSERT_TRUE(server.WaitUntilIdle(kBound));
    const std::string sent = server.Received(0);
    EXPECT_EQ(Occurrences(sent, "UIDL "), static_cast<std::size_t>(TPOP3::kMaxWalkSteps));
    EXPECT_NE(sent.find("UIDL 2000000000\r\n"), std::string::npos);
    EXPECT_NE(sent.find("UIDL " + std::to_string(kClaimed - TPOP3::kMaxWalkSteps + 1) + "\r\n"), std::string::npos);
    EXPECT_EQ(sent.find("UIDL\r\n"), std::string::npos);
    EXPECT_TRUE(sent.ends_with("QUIT\r\n"));
    // The newest id is the first the walk met.
    pop.MarkRead();
    EXPECT_EQ(pop.GetSettings().letter, "1000000000");
}

// Below the bound the walk is as exact as ever: it stops at the first letter
// that is not new, wherever that is, whether it reads the whole list or asks
// by number.
TEST(HostileServer, AWalkBelowItsBoundCountsExactly)
{
    constexpr int32_t kLetters = TPOP3::kMaxWalkSteps + 500;
    constexpr int32_t kNew = TPOP3::kMaxWalkSteps - 1;
    for (const bool listRefused : {false, true}) {
        SCOPED_TRACE(listRefused ? "list refused" : "listed");
        // Message n has id n; the letter marked as read is the newest old one.
        ScriptedMaildrop maildrop;
        maildrop.count = kLetters;
        maildrop.idOf = [](int32_t number) { return std::to_string(number); };
        maildrop.listRefused = listRefused;
        S server({});
        ServeMaildrop(server, maildrop);
        TPOP3 pop;
        mailInfo settings = TestMailbox(server.Port());
        settings.letter = std::to_string(kLetters - kNew);
        pop.SetSettings(settings);
        const CheckOutcome outcome = CheckWithin(pop);
        EXPECT_EQ(outcome.code, pop3code::kOk);
        EXPECT_EQ(outcome.letterCount, kLetters);
        EXPECT_EQ(outcome.newCount, kNew);
        ASSERT_TRUE(server.WaitUntilIdle(kBound));
        EXPECT_EQ(Occurrences(server.Received(0), "UIDL "),
                  static_cast<std::size_t>(listRefused ? kNew + 1 : TPOP3::kShortWalk));
    }
}

}  // namespace
