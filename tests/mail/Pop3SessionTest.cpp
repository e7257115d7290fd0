// SPDX-License-Identifier: GPL-3.0-or-later
// Whole checks against the scripted server, one table row per server
// behaviour: the replies, then the code, the counts and the exact bytes the
// session sent.
#include "mail/Clientsocket.h"
#include "mail/Pop3.h"
#include "mail/ResultCodes.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace std::string_literals;
using S = ScriptedPop3Server;

namespace {

// The server has no CAPA (the scripted server refuses it): the login goes one
// command at a time, after the session asked.
const std::string kLogin = "CAPA\r\nUSER user\r\nPASS secret\r\n";

struct SessionCase {
    std::string name;
    S::Script replies;
    int32_t code;
    int steps;                  // steps run, the failing one included
    int32_t letterCount;
    int32_t newCount;
    std::string sent;           // every byte the server received
    std::string letter = "0";   // the mailbox's letter before the check
    std::string letterAfterMark = letter;
    bool newestFirst = false;
    int32_t timeoutMs = kMailTimeoutMs;
};

// Greeting and login accepted, then the given replies.
S::Script LoggedIn(std::vector<S::Action> rest)
{
    S::Script script = {S::Reply("+OK POP3 ready\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

std::vector<SessionCase> Cases()
{
    const S::Action bye = S::Reply("+OK bye\r\n");
    std::vector<SessionCase> cases = {
        {"EmptyMaildrop", LoggedIn({S::Reply("+OK 0 0\r\n"), bye}),
         0, 5, 0, 0, kLogin + "STAT\r\nQUIT\r\n"},
        {"GreetingErr", {S::Reply("-ERR go away\r\n")}, 101, 1, 0, 0, ""},
        {"GreetingOfAnotherKind", {S::Reply("* OK IMAP4rev1\r\n")}, 100, 1, 0, 0, ""},
        {"GreetingInLowerCase", {S::Reply("+ok ready\r\n")}, 100, 1, 0, 0, ""},
        {"UserRefused", {S::Reply("+OK\r\n"), S::Reply("-ERR who?\r\n")},
         1011, 2, 0, 0, "CAPA\r\nUSER user\r\n"},
        {"PassRefused", {S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Reply("-ERR [AUTH] no\r\n")},
         1012, 3, 0, 0, kLogin},
        {"StatRefused", LoggedIn({S::Reply("-ERR locked\r\n")}),
         1011, 4, 0, 0, kLogin + "STAT\r\n"},
        {"QuitRefused", LoggedIn({S::Reply("+OK 0 0\r\n"), S::Reply("-ERR later\r\n")}),
         101, 5, 0, 0, kLogin + "STAT\r\nQUIT\r\n"},
        {"UidlRefusedAfterStatCounted",
         LoggedIn({S::Reply("+OK 3 300\r\n"), S::Reply("+OK 3 a5\r\n"), S::Reply("-ERR no such message\r\n")}),
         1014, 4, 3, 1, kLogin + "STAT\r\nUIDL 3\r\nUIDL 2\r\n", "a4", "a5"},
        {"OneNewLetterOfThree",
         LoggedIn({S::Reply("+OK 3 300\r\n"), S::Reply("+OK 3 a5\r\n"), S::Reply("+OK 2 a4\r\n"), bye}),
         0, 5, 3, 1, kLogin + "STAT\r\nUIDL 3\r\nUIDL 2\r\nQUIT\r\n", "a4", "a5"},
        {"IdsCompareWithTheirDigitsAsNumbers100IsNewerThan99",
         LoggedIn({S::Reply("+OK 2 20\r\n"), S::Reply("+OK 2 100\r\n"), S::Reply("+OK 1 99\r\n"), bye}),
         0, 5, 2, 1, kLogin + "STAT\r\nUIDL 2\r\nUIDL 1\r\nQUIT\r\n", "99", "100"},
        // Ids numbered without padding: past the ninth letter, as numbers.
        {"UnpaddedIdsAreFollowedPastTheNinthLetter",
         LoggedIn({S::Reply("+OK 11 1100\r\n"), S::Reply("+OK 11 1234567890.11\r\n"),
                   S::Reply("+OK 10 1234567890.10\r\n"), S::Reply("+OK 9 1234567890.9\r\n"), bye}),
         0, 5, 11, 2, kLogin + "STAT\r\nUIDL 11\r\nUIDL 10\r\nUIDL 9\r\nQUIT\r\n", "1234567890.9",
         "1234567890.11"},
        // Ids padded to one length order as their bytes, as they always have.
        {"PaddedIdsOrderAsTheirBytes",
         LoggedIn({S::Reply("+OK 3 300\r\n"), S::Reply("+OK 3 000120\r\n"), S::Reply("+OK 2 000100\r\n"),
                   S::Reply("+OK 1 000099\r\n"), bye}),
         0, 5, 3, 2, kLogin + "STAT\r\nUIDL 3\r\nUIDL 2\r\nUIDL 1\r\nQUIT\r\n", "000099", "000120"},
        {"EveryLetterNewOnAFirstCheck",
         LoggedIn({S::Reply("+OK 3 30\r\n"), S::Reply("+OK 3 c\r\n"), S::Reply("+OK 2 b\r\n"),
                   S::Reply("+OK 1 a\r\n"), bye}),
         0, 5, 3, 3, kLogin + "STAT\r\nUIDL 3\r\nUIDL 2\r\nUIDL 1\r\nQUIT\r\n", "0", "c"},
        {"NewestFirstAsksForMessages1Then2Then3",
         LoggedIn({S::Reply("+OK 3 30\r\n"), S::Reply("+OK 1 z3\r\n"), S::Reply("+OK 2 z2\r\n"),
                   S::Reply("+OK 3 z1\r\n"), bye}),
         0, 5, 3, 3, kLogin + "STAT\r\nUIDL 1\r\nUIDL 2\r\nUIDL 3\r\nQUIT\r\n", "0", "z3", true},
        {"AnOlderIdBetweenNewerOnesEndsTheCount",
         LoggedIn({S::Reply("+OK 4 40\r\n"), S::Reply("+OK 4 m9\r\n"), S::Reply("+OK 3 a1\r\n"), bye}),
         0, 5, 4, 1, kLogin + "STAT\r\nUIDL 4\r\nUIDL 3\r\nQUIT\r\n", "m5", "m9"},
        {"NewestLetterNotNewStopsTheWalkAtOnce",
         LoggedIn({S::Reply("+OK 9 900\r\n"), S::Reply("+OK 9 m5\r\n"), bye}),
         0, 5, 9, 0, kLogin + "STAT\r\nUIDL 9\r\nQUIT\r\n", "m5", "m5"},
        // A reply is its whole line, however long (up to the longest taken)
        // and however the server sends it.
        {"GreetingOfAProvidersLengthIsOneReply",
         {S::Reply("+OK " + std::string(156, 'x') + "\r\n"), S::Reply("-ERR who?\r\n")},
         1011, 2, 0, 0, "CAPA\r\nUSER user\r\n"},
        {"GreetingLongerThanTheLongestReplyTaken",
         {S::Reply("+OK " + std::string(TClientSocks::kMaxReplyLength, 'x') + "\r\n")},
         pop3code::kReplyTooLong, 1, 0, 0, ""},
        {"ReplySplitOverTwoSendsIsJoined",
         {S::Reply("+OK\r\n"), S::Split({"+O", "K welcome\r\n"}), S::Reply("-ERR [AUTH] no\r\n")},
         1012, 3, 0, 0, kLogin},
        {"RepliesDrippedAByteAtATime",
         LoggedIn({S::Drip("+OK 1 10\r\n", 1ms), S::Drip("+OK 1 a1\r\n", 1ms), S::Drip("+OK bye\r\n", 1ms)}),
         0, 5, 1, 1, kLogin + "STAT\r\nUIDL 1\r\nQUIT\r\n", "0", "a1"},
        {"GreetingWithoutALineEndRunsIntoTheTimeOut", {S::Reply("+OK no line end")},
         10060, 1, 0, 0, "", "0", "0", false, 200},
        {"ServerClosesAfterTheGreeting", {S::Reply("+OK\r\n"), S::Close()},
         103, 2, 0, 0, "CAPA\r\nUSER user\r\n"},
        {"ServerClosesInsteadOfGreeting", {S::Close()}, 103, 1, 0, 0, ""},
        {"ServerResetsAfterTheGreeting", {S::Reply("+OK\r\n"), S::Reset()},
         10054, 2, 0, 0, "CAPA\r\nUSER user\r\n"},
        {"ServerSilentAfterPass", {S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Silence()},
         10060, 3, 0, 0, kLogin, "0", "0", false, 200},
        {"ServerSilentInsteadOfGreeting", {S::Silence()}, 10060, 1, 0, 0, "", "0", "0", false, 200},
    };

    // STAT replies whose counts are not decimal numbers: a failed check with
    // 100, no UIDL sent, the counts untouched.
    const std::vector<std::pair<std::string, std::string>> stats = {
        {"StatReplyOfWords", "+OK x y"},
        {"StatReplyWithTwoSpaces", "+OK  5 100"},
        {"StatReplyWithAThirdWord", "+OK 5 100 extra"},
        {"StatReplyCountOverTheLargestInteger", "+OK 99999999999 1"},
        {"StatReplyNegativeCount", "+OK -1 5"},
        {"StatReplyHexadecimalSize", "+OK 3 0x10"},
        {"StatReplyWithoutCounts", "+OK"},
        {"StatReplyOfControlBytes", "+OK \x01\x02"},
    };
    for (const auto &[name, stat] : stats)
        cases.push_back({name, LoggedIn({S::Reply(stat + "\r\n")}), 100, 4, 0, 0, kLogin + "STAT\r\n"});

    // Replies of odd shapes at the greeting: they are classified, nothing more.
    struct OddGreeting {
        std::string name;
        std::string greeting;
        int32_t code;
    };
    const std::vector<OddGreeting> greetings = {
        {"GreetingOfALineEndAlone", "\r\n", 100},
        {"GreetingOfAPlusAlone", "+\r\n", 100},
        {"GreetingCutAfterTwoBytes", "+O\r\n", 100},
        {"GreetingOfBinaryBytes", "\xff\xfe\x00\x01\x80\n"s, 100},
        {"GreetingAfterAZeroByte", "\0+OK\r\n"s, 100},
        {"GreetingWithAZeroByte", "+OK\0 tail after a zero byte\r\n"s, 0},
        {"GreetingWithACrInside", "+OK\rtail after a CR\r\n"s, 0},
        {"GreetingOf100ZeroBytes", std::string(100, '\0') + "\n", 100},
        {"GreetingOf300HighBytes", std::string(300, '\xff') + "\n", 100},
    };
    for (const auto &[name, greeting, code] : greetings) {
        if (code == 0)
            cases.push_back({name, {S::Reply(greeting), S::Reply("-ERR\r\n")},
                             1011, 2, 0, 0, "CAPA\r\nUSER user\r\n"});
        else
            cases.push_back({name, {S::Reply(greeting)}, code, 1, 0, 0, ""});
    }

    // A reply of the bare text "0" reads as nothing received.
    cases.push_back({"ReplyZeroToUser", {S::Reply("+OK\r\n"), S::Reply(" 0 \r\n")},
                     103, 2, 0, 0, "CAPA\r\nUSER user\r\n"});
    // UIDL replies of odd shapes: the id is whatever follows, compared as text.
    cases.push_back({"UidlRepliesOfOddShapes",
                     LoggedIn({S::Reply("+OK 4 40\r\n"), S::Reply("+OK 4\r\n"), S::Reply("+OK\r\n"), bye}),
                     0, 5, 4, 1, kLogin + "STAT\r\nUIDL 4\r\nUIDL 3\r\nQUIT\r\n", "0", "4"});
    cases.push_back({"UidlReplyThatIsNotOk",
                     LoggedIn({S::Reply("+OK 2 40\r\n"), S::Reply("\x01\r\n")}),
                     100, 4, 2, 0, kLogin + "STAT\r\nUIDL 2\r\n"});

    // A reply is one line, ended by LF; its text ends at the first CR, LF or
    // zero byte, so no second line reaches the counts or, through the unique
    // id, the mailbox's options file. A line after the first is the reply to
    // the next command.
    struct TwoLines {
        std::string name;
        std::string end;
        int32_t code;
        int steps;
    };
    const std::vector<TwoLines> lineEnds = {
        {"CrLf", "\r\n", 100, 5}, {"Lf", "\n", 100, 5}, {"Cr", "\r", 0, 5}, {"Zero", "\0"s, 0, 5}};
    for (const auto &[endName, end, code, steps] : lineEnds)
        cases.push_back({"UidlReplyOfTwoLinesTheFirstEndedBy" + endName,
                         LoggedIn({S::Reply("+OK 1 10\r\n"),
                                   S::Reply("+OK 1 z" + end + "namemail=other\r\n"), bye}),
                         code, steps, 1, 1, kLogin + "STAT\r\nUIDL 1\r\nQUIT\r\n", "0", "z"});
    cases.push_back({"StatReplyOfTwoLinesAnswersTheFirstUidlWithItsSecond",
                     LoggedIn({S::Reply("+OK 2 20\r\nhost=other\r\n"), S::Reply("+OK 2 b\r\n"),
                               S::Reply("+OK 1 a\r\n"), bye}),
                     100, 4, 2, 0, kLogin + "STAT\r\nUIDL 2\r\n"});
    return cases;
}

void PrintTo(const SessionCase &param, std::ostream *out)
{
    *out << param.name;
}

class Pop3Session : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Pop3Session, ChecksAgainstTheScriptedServer)
{
    const SessionCase &c = GetParam();
    S server(c.replies);
    mailInfo settings = TestMailbox(server.Port());
    settings.letter = c.letter;
    settings.timeout = c.timeoutMs;
    const CheckOutcome outcome = RunCheckOnFreshThread(settings, c.newestFirst);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.steps, c.steps);
    EXPECT_EQ(outcome.letterCount, c.letterCount);
    EXPECT_EQ(outcome.newCount, c.newCount);
    EXPECT_EQ(outcome.letterAfterMark, c.letterAfterMark);
    // The check closed its connection: the transcript is complete.
    ASSERT_TRUE(server.WaitUntilIdle(10s));
    EXPECT_EQ(server.ConnectionCount(), 1u);
    EXPECT_EQ(server.Received(0), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Pop3Session, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SessionCase> &param) { return param.param.name; });

}  // namespace
