// SPDX-License-Identifier: GPL-3.0-or-later
// A host of several addresses: the next address is tried when one fails or
// does not answer, the failure of a host whose every address fails, and a stop
// while several attempts are pending.
#include "mail/Clientsocket.h"
#include "mail/WsaError.h"
#include "tests/mail/MailTestSupport.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestHostNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using S = ScriptedPop3Server;

namespace {

// Far longer than any step against the loopback takes, far shorter than the
// system's connect time-out or a fallback delay of an hour.
constexpr auto kBound = 20s;
constexpr auto kNever = std::chrono::hours(1);

struct ConnectResult {
    bool connected = false;
    int32_t error = 0;
    std::string greeting;
};

// Connects on a thread of its own; when that takes longer than kBound, the
// connect is aborted (and the test fails) instead of hanging.
ConnectResult ConnectWithin(TClientSocks &client, const char *host, uint16_t port)
{
    auto connecting = std::async(std::launch::async, [&] {
        ConnectResult result;
        result.connected = client.Connect(port, host, kMailTimeoutMs);
        result.error = client.ErrorCode();
        if (result.connected) {
            const char *bytes = client.ReceiveData();
            result.greeting.assign(bytes, static_cast<std::size_t>(std::max(client.ReceivedLength(), 0)));
        }
        return result;
    });
    if (connecting.wait_for(kBound) != std::future_status::ready) {
        ADD_FAILURE() << "the connect to " << host << " did not end within the bound";
        client.Abort();
    }
    return connecting.get();
}

TEST(AddressRace, TheSecondAddressServesWhenTheFirstRefusesOrStaysSilent)
{
    S second({S::Reply("+OK second\r\n")}, kTwoAddressSecond);
    struct Case {
        const char *name;
        std::function<std::shared_ptr<void>()> occupyFirst;  // what waits at the first address
        std::chrono::milliseconds fallbackDelay;
    };
    const Case cases[] = {
        // A refusal hands over at once: the fallback delay never runs out.
        {"refused", [&] { return std::make_shared<RefusingPort>(kTwoAddressFirst, second.Port()); }, kNever},
        // A silent address is left pending once the delay has passed.
        {"silent", [&] { return std::make_shared<UnansweringPort>(kTwoAddressFirst, second.Port()); },
         kFallbackDelay},
        {"silent, no delay", [&] { return std::make_shared<UnansweringPort>(kTwoAddressFirst, second.Port()); },
         0ms},
    };
    std::size_t served = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = c.occupyFirst();
        const int before = OpenDescriptorCount();
        {
            TClientSocks client;
            client.SetFallbackDelay(c.fallbackDelay);
            const ConnectResult result = ConnectWithin(client, kTwoAddressHost, second.Port());
            EXPECT_TRUE(result.connected) << result.error;
            EXPECT_EQ(result.greeting, "+OK second\r\n");
            EXPECT_EQ(second.ConnectionCount(), ++served);
        }
        // The losing attempt's socket went with the race, the winner's with the client.
        EXPECT_TRUE(second.WaitUntilIdle(kBound));
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
}

TEST(AddressRace, AHostWhoseEveryAddressRefusesFailsWithTheRefusal)
{
    RefusingPort first(kTwoAddressFirst);
    RefusingPort second(kTwoAddressSecond, first.Port());
    for (const char *host : {kTwoAddressHost, kIpv6OnlyHost, "::1"}) {
        SCOPED_TRACE(host);
        OnFreshThread([&] {
            TClientSocks client;
            EXPECT_FALSE(client.Connect(first.Port(), host, kMailTimeoutMs));
            EXPECT_EQ(client.ErrorCode(), wsa::kConnectionRefused);
            EXPECT_EQ(wsa::LastError(), wsa::kConnectionRefused);
        });
    }
}

TEST(AddressRace, AbortEndsEveryPendingAttemptAtOnce)
{
    UnansweringPort first(kTwoAddressFirst);
    UnansweringPort second(kTwoAddressSecond, first.Port());
    const int before = OpenDescriptorCount();
    TClientSocks client;
    client.SetFallbackDelay(0ms);  // both attempts pending at once
    auto connecting = std::async(std::launch::async, [&] {
        const bool connected = client.Connect(first.Port(), kTwoAddressHost, kMailTimeoutMs);
        return std::pair{connected, client.ErrorCode()};
    });
    EXPECT_TRUE(WaitForPendingConnects(first.Port(), 2, kBound))
        << "the attempts never waited together; the test proves nothing";
    client.Abort();
    ASSERT_EQ(connecting.wait_for(kBound), std::future_status::ready);
    const auto [connected, error] = connecting.get();
    EXPECT_FALSE(connected);
    EXPECT_EQ(error, wsa::kInterrupted);
    EXPECT_EQ(OpenDescriptorCount(), before);
}

}  // namespace
