// SPDX-License-Identifier: GPL-3.0-or-later
// Checks in few round trips: a table of maildrops whose counts and kept ids
// must be those of the walk by number, however the server lets the session
// ask; the exact commands a check sends, receive by receive, for the ways a
// server answers; what later checks of a session ask.
#include "mail/Clientsocket.h"
#include "mail/Pop3.h"
#include "mail/ResultCodes.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/ScriptedMaildrop.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using S = ScriptedPop3Server;

namespace {

constexpr auto kBound = 60s;

// What a check left in the session.
struct WalkOutcome {
    int32_t code = -1;
    int steps = 0;
    int32_t letterCount = -1;
    int32_t newCount = -1;
    std::string newestUid;
    std::vector<std::string> walkedNew;
};

// One check by a fresh session with that letter, on a fresh thread (so that
// a close reads as 103, not as an earlier failure of the thread).
WalkOutcome CheckOnce(S &server, const std::string &letter, bool newestFirst)
{
    WalkOutcome outcome;
    OnFreshThread([&] {
        TPOP3 pop;
        mailInfo settings = TestMailbox(server.Port());
        settings.letter = letter;
        pop.SetSettings(settings);
        pop.SetNewestFirst(newestFirst);
        const CheckOutcome check = RunCheck(pop);
        outcome = {check.code, check.steps, check.letterCount, check.newCount, pop.NewestUid(), pop.WalkedNew()};
    });
    return outcome;
}

// "m01" ... : ids of one width, each newer than the last.
std::vector<std::string> PaddedIds(int count)
{
    std::vector<std::string> ids;
    for (int n = 1; n <= count; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "m%02d", n);
        ids.emplace_back(id);
    }
    return ids;
}

// "1" ... "count": unpadded numbers, in the order given.
std::vector<std::string> NumberIds(int count, bool newestFirst = false)
{
    std::vector<std::string> ids;
    for (int n = 1; n <= count; ++n)
        ids.push_back(std::to_string(newestFirst ? count + 1 - n : n));
    return ids;
}

// ---- The table of maildrops -------------------------------------------------

struct MaildropCase {
    std::string name;
    std::vector<std::string> ids;  // by message number
    std::string letter;
    int32_t newCount;
    std::string newestUid;  // "0": no letter new
    bool newestFirst = false;
};

std::vector<MaildropCase> MaildropCases()
{
    const int32_t bound = TPOP3::kMaxWalkSteps;
    const int32_t past = bound + 500;
    std::vector<std::string> olderBetween = PaddedIds(20);
    olderBetween[9] = "a1";  // letter 10 is older than the letter marked
    std::vector<std::string> tens;
    for (int n = 10; n <= 200; n += 10)
        tens.push_back(std::to_string(n));
    return {
        {"EmptyMaildrop", {}, "0", 0, "0"},
        {"NoneNew", PaddedIds(10), "m10", 0, "0"},
        {"OneNew", PaddedIds(10), "m09", 1, "m10"},
        {"ThreeNew", PaddedIds(10), "m07", 3, "m10"},
        {"AsManyNewAsTheShortWalkAsks", PaddedIds(10), "m06", 4, "m10"},
        {"OneMoreNewThanTheShortWalkAsks", PaddedIds(10), "m05", 5, "m10"},
        {"AllNew", PaddedIds(10), "0", 10, "m10"},
        {"AllNewOfAsManyAsTheShortWalkAsks", PaddedIds(TPOP3::kShortWalk), "0", TPOP3::kShortWalk,
         "m04"},
        {"AllNewPastTheBound", NumberIds(past), "0", past, std::to_string(past)},
        {"OldLetterBeyondTheBound", NumberIds(past), "100", past, std::to_string(past)},
        {"NewUpToTheBoundCountAllNew", NumberIds(past), std::to_string(past - bound), past,
         std::to_string(past)},
        {"NewOneShortOfTheBound", NumberIds(past), std::to_string(past - bound + 1), bound - 1,
         std::to_string(past)},
        {"StoredIdMissingFromTheList", tens, "155", 5, "200"},
        {"UnpaddedNumericIds", NumberIds(12), "9", 3, "12"},
        {"AnOlderIdBetweenNewerOnesEndsTheWalk", olderBetween, "m05", 10, "m20"},
        {"MoreNewThanTheIdsKept", NumberIds(400), "100", 300, "400"},
        {"NewestFirstThreeNew", NumberIds(10, true), "7", 3, "10", true},
        {"NewestFirstAllNewPastTheBound", NumberIds(past, true), "0", past, std::to_string(past), true},
        {"NewestFirstOldLetterBeyondTheBound", NumberIds(past, true), "100", past, std::to_string(past), true},
        {"NewestFirstNewOneShortOfTheBound", NumberIds(past, true), std::to_string(past - bound + 1),
         bound - 1, std::to_string(past), true},
    };
}

void PrintTo(const MaildropCase &param, std::ostream *out)
{
    *out << param.name;
}

// How the server lets the session ask.
struct Asking {
    const char *name;
    bool listsPipelining;
    bool listRefused;
};
// The walk by number: one id per round trip, as the walk always went.
constexpr Asking kByNumber = {"by number", false, true};
constexpr Asking kOtherWays[] = {
    {"whole list", false, false},
    {"whole list, pipelining", true, false},
    {"by number, pipelining", true, true},
};

WalkOutcome CheckMaildrop(const MaildropCase &c, const Asking &asking, std::size_t &idsAskedByNumber)
{
    ScriptedMaildrop maildrop = MaildropOf(c.ids);
    maildrop.listsPipelining = asking.listsPipelining;
    maildrop.listRefused = asking.listRefused;
    S server({});
    ServeMaildrop(server, maildrop);
    const WalkOutcome outcome = CheckOnce(server, c.letter, c.newestFirst);
    EXPECT_TRUE(server.WaitUntilIdle(kBound));
    const std::string sent = server.Received(0);
    idsAskedByNumber = 0;
    for (std::size_t at = sent.find("UIDL "); at != std::string::npos; at = sent.find("UIDL ", at + 1))
        ++idsAskedByNumber;
    return outcome;
}

class Pop3Walk : public ::testing::TestWithParam<MaildropCase> {};

TEST_P(Pop3Walk, CountsAndKeptIdsAreThoseOfTheWalkByNumber)
{
    const MaildropCase &c = GetParam();
    std::size_t asked = 0;
    const WalkOutcome byNumber = CheckMaildrop(c, kByNumber, asked);
    EXPECT_EQ(byNumber.code, pop3code::kOk);
    EXPECT_EQ(byNumber.letterCount, static_cast<int32_t>(c.ids.size()));
    EXPECT_EQ(byNumber.newCount, c.newCount);
    EXPECT_EQ(byNumber.newestUid, c.newestUid);
    // The walk reached its end or its bound; the ids kept are the first it met.
    const std::size_t walked = std::min<std::size_t>(
        {static_cast<std::size_t>(c.newCount), static_cast<std::size_t>(TPOP3::kMaxWalkSteps), TPOP3::kKeptWalkIds});
    ASSERT_EQ(byNumber.walkedNew.size(), walked);
    if (walked > 0) {
        EXPECT_EQ(byNumber.walkedNew.front(), c.newestUid);
    }

    for (const Asking &asking : kOtherWays) {
        SCOPED_TRACE(asking.name);
        const WalkOutcome other = CheckMaildrop(c, asking, asked);
        EXPECT_EQ(other.code, pop3code::kOk);
        EXPECT_EQ(other.letterCount, byNumber.letterCount);
        EXPECT_EQ(other.newCount, byNumber.newCount);
        EXPECT_EQ(other.newestUid, byNumber.newestUid);
        EXPECT_EQ(other.walkedNew, byNumber.walkedNew);
        // A listing that answered left no more than the short walk to ask by number.
        if (!asking.listRefused) {
            EXPECT_LE(asked, static_cast<std::size_t>(TPOP3::kShortWalk));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maildrops, Pop3Walk, ::testing::ValuesIn(MaildropCases()),
                         [](const ::testing::TestParamInfo<MaildropCase> &param) { return param.param.name; });

// ---- Transcripts -------------------------------------------------------------

const std::string kCapa = "CAPA\r\n";
const std::string kUser = "USER user\r\n";
const std::string kPass = "PASS secret\r\n";
const std::string kStat = "STAT\r\n";
const std::string kList = "UIDL\r\n";
const std::string kQuit = "QUIT\r\n";
const std::string kPipelinedLogin = kUser + kPass + kStat;

// "UIDL from\r\n" down to "UIDL to\r\n" (or up, when to is the greater).
std::string Uidls(int from, int to)
{
    std::string commands;
    const int way = from <= to ? 1 : -1;
    for (int n = from;; n += way) {
        commands += "UIDL " + std::to_string(n) + "\r\n";
        if (n == to)
            return commands;
    }
}

// Each of "UIDL from" down to "UIDL to" in a receive of its own.
std::vector<std::string> UidlsApart(int from, int to)
{
    std::vector<std::string> packets;
    for (int n = from; n >= to; --n)
        packets.push_back(Uidls(n, n));
    return packets;
}

std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> joined;
    for (std::vector<std::string> &part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

const std::vector<std::string> kLoginApart = {kCapa, kUser, kPass, kStat};
const std::vector<std::string> kLoginTogether = {kCapa, kPipelinedLogin};

// Ten letters m01 ... m10.
ScriptedMaildrop Ten(bool listsPipelining, bool listRefused = false)
{
    ScriptedMaildrop maildrop = MaildropOf(PaddedIds(10));
    maildrop.listsPipelining = listsPipelining;
    maildrop.listRefused = listRefused;
    return maildrop;
}

// Ten letters whose listing goes wrong as given.
ScriptedMaildrop TenListedAs(std::string listing)
{
    ScriptedMaildrop maildrop = Ten(false);
    maildrop.listReply = "+OK\r\n" + listing;
    return maildrop;
}

// A correct listing of m01 ... m10 with one line replaced.
std::string ListingWith(int number, const std::string &line)
{
    std::string listing;
    for (int n = 1; n <= 10; ++n)
        listing += n == number ? line : std::to_string(n) + " " + PaddedIds(10)[n - 1] + "\r\n";
    return listing + ".\r\n";
}

struct TranscriptCase {
    std::string name;
    S::Script script;      // answers CAPA itself
    std::string letter;
    int32_t code;
    int steps;
    int32_t newCount;
    std::vector<std::string> packets;  // what the server received, receive by receive
    int32_t letterCount = 10;
};

// The replies of a server that lists PIPELINING, one per command line.
S::Script PipeliningReplies(std::vector<std::string> afterCapa)
{
    S::Script script = {S::Reply("+OK ready\r\n"), S::Reply("+OK\r\nPIPELINING\r\n.\r\n")};
    for (const std::string &reply : afterCapa)
        script.push_back(S::Reply(reply + "\r\n"));
    return script;
}

std::vector<TranscriptCase> TranscriptCases()
{
    // Letters m10 to m03 new: the short walk, the list, the rest by number.
    const std::vector<std::string> fallback =
        Joined({kLoginApart, UidlsApart(10, 7), {kList}, UidlsApart(6, 2), {kQuit}});
    const std::string tooLong(TClientSocks::kMaxReplyLength + 100, 'x');
    std::vector<TranscriptCase> cases = {
        {"ShortWalk", MaildropScript(Ten(false)), "m07", 0, 5, 3,
         Joined({kLoginApart, UidlsApart(10, 7), {kQuit}})},
        {"ShortWalkPipelined", MaildropScript(Ten(true)), "m07", 0, 5, 3,
         {kCapa, kPipelinedLogin, Uidls(10, 7), kQuit}},
        // The ids asked for past the walk's end are read and let go.
        {"NoNewLetterPipelined", MaildropScript(Ten(true)), "m10", 0, 5, 0,
         {kCapa, kPipelinedLogin, Uidls(10, 7), kQuit}},
        {"LongWalk", MaildropScript(Ten(false)), "0", 0, 5, 10,
         Joined({kLoginApart, UidlsApart(10, 7), {kList, kQuit}})},
        {"LongWalkPipelined", MaildropScript(Ten(true)), "0", 0, 5, 10,
         {kCapa, kPipelinedLogin, Uidls(10, 7), kList, kQuit}},
        // However many letters, the long walk takes one round trip more.
        {"LongWalkOfTenThousandLettersPipelined",
         [] {
             ScriptedMaildrop maildrop = MaildropOf(NumberIds(10000));
             maildrop.listsPipelining = true;
             return MaildropScript(maildrop);
         }(),
         "0", 0, 5, 10000, {kCapa, kPipelinedLogin, Uidls(10000, 9997), kList, kQuit}, 10000},
        {"ListRefused", MaildropScript(Ten(false, true)), "0", 0, 5, 10,
         Joined({kLoginApart, UidlsApart(10, 7), {kList}, UidlsApart(6, 1), {kQuit}})},
        {"ListRefusedPipelined",
         [] {
             ScriptedMaildrop maildrop = MaildropOf(NumberIds(100));
             maildrop.listsPipelining = true;
             maildrop.listRefused = true;
             return MaildropScript(maildrop);
         }(),
         "0", 0, 5, 100,
         {kCapa, kPipelinedLogin, Uidls(100, 97), kList, Uidls(96, 33), Uidls(32, 1), kQuit}, 100},
        // A listing the server breaks off fails the check as a closed
        // connection does; the counts are those of the short walk.
        {"ListingCutByTheServersClose",
         {S::Reply("+OK ready\r\n"), S::Reply("-ERR\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK\r\n"),
          S::Reply("+OK 10 1000\r\n"), S::Reply("+OK 10 m10\r\n"), S::Reply("+OK 9 m09\r\n"),
          S::Reply("+OK 8 m08\r\n"), S::Reply("+OK 7 m07\r\n"), S::Hangup("+OK\r\n1 m01\r\n2 m02\r\n3 m0")},
         "0", pop3code::kConnectionClosed, 4, 4, Joined({kLoginApart, UidlsApart(10, 7), {kList}})},
        {"ListingCutByTheServersClosePipelined",
         {S::Reply("+OK ready\r\n"), S::Reply("+OK\r\nPIPELINING\r\n.\r\n"), S::Reply("+OK\r\n"),
          S::Reply("+OK\r\n"), S::Reply("+OK 10 1000\r\n"), S::Reply("+OK 10 m10\r\n"), S::Reply("+OK 9 m09\r\n"),
          S::Reply("+OK 8 m08\r\n"), S::Reply("+OK 7 m07\r\n"), S::Hangup("+OK\r\n1 m01\r\n")},
         "0", pop3code::kConnectionClosed, 4, 4, {kCapa, kPipelinedLogin, Uidls(10, 7), kList}},
        // A listing not in clean form: the walk goes on by number, and
        // counts as the walk by number does.
        {"ListingWithAnIdHoldingACr", MaildropScript(TenListedAs(ListingWith(5, "5 m0\r5\r\n"))), "m02", 0, 5, 8,
         fallback},
        {"ListingWithAnIdHoldingALf", MaildropScript(TenListedAs(ListingWith(5, "5 m0\n5\r\n"))), "m02", 0, 5, 8,
         fallback},
        {"ListingWithAnIdHoldingAControlByte", MaildropScript(TenListedAs(ListingWith(5, "5 m\x01" "05\r\n"))),
         "m02", 0, 5, 8, fallback},
        {"ListingOfMoreLinesThanStatSaid", MaildropScript(TenListedAs(ListingWith(10, "10 m10\r\n11 m11\r\n"))),
         "m02", 0, 5, 8, fallback},
        {"ListingOfFewerLinesThanStatSaid", MaildropScript(TenListedAs(ListingWith(10, ""))), "m02", 0, 5, 8,
         fallback},
        {"ListingWithALineTooLongToTake", MaildropScript(TenListedAs(ListingWith(5, "5 " + tooLong + "\r\n"))),
         "m02", 0, 5, 8, fallback},
        {"ListingEndedByBareLineFeeds", MaildropScript(TenListedAs("1 m01\n2 m02\n.\n")), "m02", 0, 5, 8,
         fallback},
        // The reply past the walk's end is let go, however long: a walk by
        // number never read it.
        {"ReplyPastTheWalksEndTooLongToTake",
         PipeliningReplies({"+OK", "+OK", "+OK 10 1000", "+OK 10 m10", "+OK 9 " + tooLong, "+OK 8 m08",
                            "+OK 7 m07", "+OK bye"}),
         "m10", 0, 5, 0, {kCapa, kPipelinedLogin, Uidls(10, 7), kQuit}},
        {"UidlRefusedWithinTheBatch", PipeliningReplies({"+OK", "+OK", "+OK 10 1000", "+OK 10 m10", "-ERR no"}),
         "m05", pop3code::kUidlRefused, 4, 1, {kCapa, kPipelinedLogin, Uidls(10, 7)}},
        // The login: together only for a server that lists PIPELINING, with
        // the codes of its refusals as ever.
        {"CapaListingOtherCapabilities",
         {S::Reply("+OK ready\r\n"), S::Reply("+OK\r\nTOP\r\nPIPELINED\r\nX-PIPELINING\r\n.\r\n"),
          S::Reply("+OK\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK 10 1000\r\n"), S::Reply("+OK 10 m10\r\n"),
          S::Reply("+OK bye\r\n")},
         "m10", 0, 5, 0, {kCapa, kUser, kPass, kStat, Uidls(10, 10), kQuit}},
        {"CapaAnsweredNeitherOkNorErr",
         {S::Reply("+OK ready\r\n"), S::Reply("what?\r\n"), S::Reply("+OK\r\n"), S::Reply("+OK\r\n"),
          S::Reply("+OK 10 1000\r\n"), S::Reply("+OK 10 m10\r\n"), S::Reply("+OK bye\r\n")},
         "m10", 0, 5, 0, {kCapa, kUser, kPass, kStat, Uidls(10, 10), kQuit}},
        {"PipeliningInAnyCase",
         {S::Reply("+OK ready\r\n"), S::Reply("+OK\r\nTOP\r\npipelining\r\n.\r\n"), S::Reply("+OK\r\n"),
          S::Reply("+OK\r\n"), S::Reply("+OK 10 1000\r\n"), S::Reply("+OK 10 m10\r\n"), S::Reply("+OK 9 m09\r\n"),
          S::Reply("+OK 8 m08\r\n"), S::Reply("+OK 7 m07\r\n"), S::Reply("+OK bye\r\n")},
         "m10", 0, 5, 0, {kCapa, kPipelinedLogin, Uidls(10, 7), kQuit}},
        {"CapaListingCutByTheServersClose", {S::Reply("+OK ready\r\n"), S::Hangup("+OK\r\nTOP\r\n")}, "0",
         pop3code::kConnectionClosed, 2, 0, {kCapa}, 0},
        {"UserRefusedPipelined", PipeliningReplies({"-ERR who?", "-ERR", "-ERR"}), "0", pop3code::kUserRefused, 2,
         0, kLoginTogether, 0},
        {"PassRefusedPipelined", PipeliningReplies({"+OK", "-ERR [AUTH] no", "-ERR"}), "0",
         pop3code::kPassRefused, 3, 0, kLoginTogether, 0},
        {"StatRefusedPipelined", PipeliningReplies({"+OK", "+OK", "-ERR locked"}), "0", pop3code::kUserRefused, 4,
         0, kLoginTogether, 0},
    };
    return cases;
}

void PrintTo(const TranscriptCase &param, std::ostream *out)
{
    *out << param.name;
}

class Pop3WalkTranscript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(Pop3WalkTranscript, SendsTheseCommandsReceiveByReceive)
{
    const TranscriptCase &c = GetParam();
    S server({});
    server.SetCapaScripted(true);
    server.SetScript(c.script);
    const WalkOutcome outcome = CheckOnce(server, c.letter, false);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(outcome.steps, c.steps);
    EXPECT_EQ(outcome.letterCount, c.letterCount);
    EXPECT_EQ(outcome.newCount, c.newCount);
    ASSERT_TRUE(server.WaitUntilIdle(kBound));
    EXPECT_EQ(server.Packets(0), c.packets);
}

INSTANTIATE_TEST_SUITE_P(Servers, Pop3WalkTranscript, ::testing::ValuesIn(TranscriptCases()),
                         [](const ::testing::TestParamInfo<TranscriptCase> &param) { return param.param.name; });

// The capabilities are asked for once per host and port: a server that lists
// PIPELINING is asked again along with the login (so a server that stops
// listing it is sent one command at a time from the next check on); one that
// does not is not asked again, and receives what a check sent it before there
// was CAPA.
TEST(Pop3Capabilities, LaterChecksAskAsTheLastAnswerAllows)
{
    const std::vector<std::string> together = {kCapa + kPipelinedLogin, Uidls(10, 7), kQuit};
    const std::vector<std::string> apart = {kUser, kPass, kStat, Uidls(10, 10), kQuit};
    struct Case {
        const char *name;
        std::vector<bool> listsPipelining;  // the server's answer at each check
        std::vector<std::vector<std::string>> packets;
    };
    const Case cases[] = {
        {"listed", {true, true}, {{kCapa, kPipelinedLogin, Uidls(10, 7), kQuit}, together}},
        {"not listed", {false, false}, {Joined({{kCapa}, apart}), apart}},
        {"listed, then no more",
         {true, false, false},
         {{kCapa, kPipelinedLogin, Uidls(10, 7), kQuit}, {kCapa + kPipelinedLogin, Uidls(10, 10), kQuit}, apart}},
        {"not listed, then listed", {false, true}, {Joined({{kCapa}, apart}), apart}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S server({});
        server.SetCapaScripted(true);
        for (const bool listed : c.listsPipelining)
            server.QueueScript(MaildropScript(Ten(listed)));
        OnFreshThread([&] {
            TPOP3 pop;
            mailInfo settings = TestMailbox(server.Port());
            settings.letter = "m10";
            pop.SetSettings(settings);
            for (std::size_t check = 0; check < c.listsPipelining.size(); ++check)
                EXPECT_EQ(RunCheck(pop).code, pop3code::kOk);
        });
        ASSERT_TRUE(server.WaitUntilIdle(kBound));
        for (std::size_t check = 0; check < c.packets.size(); ++check)
            EXPECT_EQ(server.Packets(check), c.packets[check]) << "check " << check;
    }
}

// Another host or port is another server: its capabilities are asked for.
TEST(Pop3Capabilities, AnotherPortIsAskedAgain)
{
    S first({});
    ServeMaildrop(first, Ten(false));
    S second({});
    ServeMaildrop(second, Ten(true));
    OnFreshThread([&] {
        TPOP3 pop;
        mailInfo settings = TestMailbox(first.Port());
        settings.letter = "m10";
        pop.SetSettings(settings);
        EXPECT_EQ(RunCheck(pop).code, pop3code::kOk);
        settings.port = second.Port();
        pop.SetSettings(settings);
        EXPECT_EQ(RunCheck(pop).code, pop3code::kOk);
    });
    ASSERT_TRUE(second.WaitUntilIdle(kBound));
    EXPECT_EQ(second.Packets(0), (std::vector<std::string>{kCapa, kPipelinedLogin, Uidls(10, 7), kQuit}));
}

}  // namespace
