// SPDX-License-Identifier: GPL-3.0-or-later
// IPv6 hosts: literals in the host field, bare or in brackets, and names that
// resolve to IPv6 addresses, against the scripted server on ::1.
#include "mail/Clientsocket.h"
#include "mail/ResultCodes.h"
#include "mail/WsaError.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestHostNames.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <string>

using S = ScriptedPop3Server;

namespace {

// A full check of a maildrop of three letters, none marked as read.
S::Script ThreeNewLetters()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 3 30", "+OK 3 c", "+OK 2 b", "+OK 1 a", "+OK bye"});
}

TEST(Ipv6Host, TheHostFieldTakesIpv6AddressesBareOrInBrackets)
{
    S server(ThreeNewLetters(), kIpv6LoopbackAddress);
    struct Case {
        const char *host;
        bool reachesTheServer;
        int32_t lastError;  // the thread's last error after a host that did not resolve
    };
    const Case cases[] = {
        {"::1", true, 0},
        {"[::1]", true, 0},
        {"0:0:0:0:0:0:0:1", true, 0},
        {"[0000::0001]", true, 0},
        {kIpv6OnlyHost, true, 0},
        // Brackets hold an IPv6 address, whole, and nothing else.
        {"[::1", false, wsa::kHostNotFound},
        {"::1]", false, wsa::kHostNotFound},
        {"[]", false, wsa::kHostNotFound},
        {"[", false, wsa::kHostNotFound},
        {"[[::1]]", false, wsa::kHostNotFound},
        // An IPv4 address in brackets is an address of the wrong family.
        {"[127.0.0.1]", false, wsa::kNoData},
        {"[localhost]", false, wsa::kHostNotFound},
        {"[::1]:110", false, wsa::kHostNotFound},
        {"::1::2", false, wsa::kHostNotFound},
    };
    std::size_t reached = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        mailInfo settings = TestMailbox(server.Port());
        settings.host = c.host;
        const CheckOutcome outcome = RunCheckOnFreshThread(settings);
        if (c.reachesTheServer) {
            ++reached;
            EXPECT_EQ(outcome.code, pop3code::kOk);
            EXPECT_EQ(outcome.steps, 5);
            EXPECT_EQ(outcome.letterCount, 3);
            EXPECT_EQ(outcome.newCount, 3);
            continue;
        }
        EXPECT_EQ(outcome.code, pop3code::kHostNotResolved);
        EXPECT_EQ(outcome.steps, 1);
        OnFreshThread([&] {
            TClientSocks client;
            EXPECT_FALSE(client.Connect(server.Port(), c.host, kMailTimeoutMs));
            EXPECT_EQ(client.ErrorCode(), pop3code::kHostNotResolved);
            EXPECT_EQ(wsa::LastError(), c.lastError) << c.host;
        });
        EXPECT_EQ(server.ConnectionCount(), reached) << "no connection for a host that did not resolve";
    }
    EXPECT_EQ(server.ConnectionCount(), reached);
}

}  // namespace
