// SPDX-License-Identifier: GPL-3.0-or-later
// What a server said when it refused a login: kept by the session, and made
// fit to show whatever bytes it holds.
#include "mail/Pop3.h"
#include "mail/ResultCodes.h"
#include "mail/ServerWords.h"
#include "platform/CodePage.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using serverwords::ResponseCode;

TEST(ServerWords, TheWordsAfterTheStatusAreDecodedAndCleaned)
{
    struct Case {
        const char *name;
        std::string reply;
        std::string words;  // Windows-1251
    };
    const Case cases[] = {
        {"plain ASCII", "-ERR [AUTH] Application-specific password required",
         "[AUTH] Application-specific password required"},
        {"the short status", "-ER no", "no"},
        {"no words", "-ERR", ""},
        {"blanks around", "-ERR    spaced out   ", "spaced out"},
        {"UTF-8 Cyrillic", "-ERR Неверный пароль", codepage::Cp1251("Неверный пароль")},
        {"UTF-8 without a Windows-1251 form", "-ERR 日本 ok", "?? ok"},
        {"bytes that are no UTF-8", std::string("-ERR a\xff\xfe" "b\xc3"), "a??b?"},
        {"an overlong sequence and a surrogate", std::string("-ERR \xc0\xaf|\xed\xa0\x80|"), "??|???|"},
        {"control characters", std::string("-ERR a\tb\x1b[31mc\x7f" "d\xc2\x85" "e"), "ab[31mcde"},
        {"markup stays as text", "-ERR <b>bold</b> <a href=\"x\">link</a>", "<b>bold</b> <a href=\"x\">link</a>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(serverwords::FromReply(c.reply), c.words);
    }
}

// The limit is compared through kMaxLength, so these checks follow it if it changes.
TEST(ServerWords, AtMostTwoHundredCharactersStay)
{
    EXPECT_EQ(serverwords::FromReply("-ERR " + std::string(4000, 'x')), std::string(serverwords::kMaxLength, 'x'));
    // Characters, not bytes: two-byte UTF-8 letters, one byte each in Windows-1251.
    std::string cyrillic;
    for (int i = 0; i < 300; ++i)
        cyrillic += "ж";
    // 300 two-byte letters are 600 bytes in, but kMaxLength one-byte letters come out, so the cut
    // is made on characters after conversion.
    EXPECT_EQ(serverwords::FromReply("-ERR " + cyrillic),
              std::string(serverwords::kMaxLength, codepage::Cp1251("ж")[0]));
}

TEST(ServerWords, TheResponseCodesAreKnownInAnyCase)
{
    struct Case {
        const char *words;
        ResponseCode code;
    };
    // A code counts only when it is bracketed at the very start of the words and matched without
    // regard to case. An unknown code, a missing closing bracket, a code later in the text or
    // empty words all give kNone.
    const Case cases[] = {
        {"[AUTH] Application-specific password required", ResponseCode::kAuth},
        {"[auth] lower case", ResponseCode::kAuth},
        {"[SYS/TEMP] try again", ResponseCode::kSysTemp},
        {"[SYS/PERM] POP3 is disabled", ResponseCode::kSysPerm},
        {"[IN-USE] Mailbox locked", ResponseCode::kInUse},
        {"[LOGIN-DELAY] wait", ResponseCode::kLoginDelay},
        {"[SYS] no such code", ResponseCode::kNone},
        {"[AUTH no closing bracket", ResponseCode::kNone},
        {"not at the start [AUTH]", ResponseCode::kNone},
        {"", ResponseCode::kNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(serverwords::CodeOf(c.words), c.code) << c.words;
}

// The session keeps the reply of a refused USER or PASS, and forgets it at
// the next check.
TEST(ServerWords, TheSessionKeepsTheReplyOfARefusedLogin)
{
    // Each case holds the script for the failing check, the result code expected from it, and the
    // refusal text that must be kept afterwards, which is empty when none is.
    struct Case {
        const char *name;
        ScriptedPop3Server::Script script;
        int32_t code;
        std::string refusal;
    };
    // In "STAT refused" the login has already succeeded, so nothing is kept as a refusal. The
    // over-long reply also keeps nothing, even though it answers PASS.
    const Case cases[] = {
        {"PASS refused", Replies({"+OK ready", "+OK", "-ERR [AUTH] Application-specific password required"}),
         pop3code::kPassRefused, "-ERR [AUTH] Application-specific password required"},
        {"USER refused", Replies({"+OK ready", "-ERR [SYS/PERM] POP3 disabled"}), pop3code::kUserRefused,
         "-ERR [SYS/PERM] POP3 disabled"},
        {"STAT refused", Replies({"+OK ready", "+OK", "+OK", "-ERR [IN-USE] locked"}), pop3code::kUserRefused,
         ""},
        // A megabyte of a reply costs what any over-long line does: the check
        // ends with its code and nothing of it is kept.
        {"a megabyte of a reply", {ScriptedPop3Server::Reply("+OK ready\r\n"), ScriptedPop3Server::Reply("+OK\r\n"),
                                   ScriptedPop3Server::Reply("-ERR " + std::string(1 << 20, 'x') + "\r\n")},
         pop3code::kReplyTooLong, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPop3Server server(c.script);
        // Queued scripts are served before the default one, so the first check meets this case's
        // script and the second meets the script queued next.
        server.QueueScript(c.script);
        server.QueueScript(Replies({"+OK ready", "+OK", "+OK", "+OK 0 0", "+OK"}));
        OnFreshThread([&] {
            TPOP3 pop;
            pop.SetSettings(TestMailbox(server.Port()));
            EXPECT_EQ(RunCheck(pop).code, c.code);
            EXPECT_EQ(pop.Refusal(), c.refusal);
            // The second connection's STAT is answered "+OK 0 0", so the mailbox holds no messages
            // and the check ends with kOk, clearing the earlier refusal.
            EXPECT_EQ(RunCheck(pop).code, pop3code::kOk);
            EXPECT_EQ(pop.Refusal(), "");
        });
    }
}

}  // namespace
