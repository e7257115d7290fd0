// SPDX-License-Identifier: GPL-3.0-or-later
// Multi-line replies read line by line, over a real connection.
#include "mail/Clientsocket.h"
#include "mail/Mailrecv.h"
#include "mail/Pop3Listing.h"
#include "mail/ResultCodes.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;
using S = ScriptedPop3Server;

namespace {

using Lines = std::vector<std::optional<std::string>>;

// Each case gets a fresh scripted server and session, sends LIST, and collects every line that
// ReadListing hands to the callback, in order.
TEST(Pop3Listing, HandsOnEachLineUpToTheEndingDot)
{
    // Ten bytes past TClientSocks::kMaxReplyLength, so this line cannot be taken; the reader must
    // still find the lines after it, or report the close that cuts it.
    const std::string tooLong(TClientSocks::kMaxReplyLength + 10, 'x');
    struct Case {
        const char *name;
        S::Action sent;  // after the "+OK" line
        // The expected lines in order; std::nullopt marks a line handed on without usable text.
        Lines lines;
        // kOk once the ending dot is read, kConnectionClosed when the server hangs up first.
        int32_t code;
    };
    const Case cases[] = {
        {"lines", S::Reply("TOP\r\nUIDL\r\n.\r\n"), {"TOP", "UIDL"}, pop3code::kOk},
        {"nothing", S::Reply(".\r\n"), {}, pop3code::kOk},
        {"an ending dot after bare line feeds", S::Reply("TOP\n.\n"), {std::nullopt}, pop3code::kOk},
        {"dot-stuffed lines", S::Reply("..\r\n..x\r\n.\r\n"), {".", ".x"}, pop3code::kOk},
        {"split over sends", S::Split({"TO", "P\r\n.", "\r\n"}, std::chrono::milliseconds(20)), {"TOP"},
         pop3code::kOk},
        {"a CR within", S::Reply("a\rb\r\nc\r\n.\r\n"), {std::nullopt, "c"}, pop3code::kOk},
        {"a zero byte within", S::Reply("a\0b\r\n.\r\n"s), {std::nullopt}, pop3code::kOk},
        {"a line too long, skipped", S::Reply(tooLong + "\r\nc\r\n.\r\n"), {std::nullopt, "c"}, pop3code::kOk},
        {"cut by the server's close", S::Hangup("a\r\nb"), {"a", std::nullopt}, pop3code::kConnectionClosed},
        {"cut within a line too long", S::Hangup(tooLong), {}, pop3code::kConnectionClosed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S server({S::Reply("+OK\r\n"), c.sent});
        OnFreshThread([&] {
            TMailPOP3 mail;
            mail.SetSettings(TestMailbox(server.Port()));
            ASSERT_TRUE(mail.Connect());
            // Reading the "+OK" first leaves only the case's bytes for ReadListing.
            ASSERT_EQ(mail.ReceiveText(), "+OK");
            ASSERT_TRUE(mail.SendText("LIST\r\n"));
            Lines lines;
            const int32_t code = ReadListing(mail, [&lines](std::optional<std::string_view> line) {
                // A nullopt line stays nullopt, so rejected lines keep their place among the
                // others.
                lines.push_back(line ? std::optional<std::string>(*line) : std::nullopt);
            });
            EXPECT_EQ(code, c.code);
            // Whole vectors are compared, so the count and order count too: "a CR within" must
            // give nullopt, then "c".
            EXPECT_EQ(lines, c.lines);
        });
    }
}

}  // namespace
