// SPDX-License-Identifier: GPL-3.0-or-later
// A connect whose host lookup hangs: a stop and a lookup given up end it at
// once; the lookup ends on its own once the resolver answers.
#include "mail/Clientsocket.h"
#include "mail/HostLookup.h"
#include "mail/WsaError.h"
#include "tests/support/HangingLookup.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 20s;
constexpr int32_t kTimeout = 30000;

struct Result {
    bool connected = true;
    int32_t error = 0;
    bool abandoned = false;
};

std::future<Result> ConnectOnItsOwnThread(TClientSocks &client, const char *host, uint16_t port)
{
    return std::async(std::launch::async, [&client, host, port] {
        const bool connected = client.Connect(port, host, kTimeout);
        return Result{connected, client.ErrorCode(), client.ConnectAbandoned()};
    });
}

bool HelpersEnd()
{
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (HostLookup::RunningHelpers() != 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(HostLookup, AStopEndsAConnectWhoseLookupHangs)
{
    TClientSocks client;
    {
        // Declared first, so that a connect still hanging when the test fails
        // is let go before its end is waited for.
        std::future<Result> connecting;
        HangingLookups hanging;
        connecting = ConnectOnItsOwnThread(client, kHangingHost, 110);
        ASSERT_TRUE(hanging.WaitForHanging(1, kLimit));
        client.Abort();
        ASSERT_EQ(connecting.wait_for(kLimit), std::future_status::ready);
        const Result result = connecting.get();
        EXPECT_FALSE(result.connected);
        EXPECT_EQ(result.error, wsa::kInterrupted);
        EXPECT_FALSE(result.abandoned);
        EXPECT_EQ(hanging.Hanging(), 1);
    }
    EXPECT_TRUE(HelpersEnd());
}

TEST(HostLookup, ALookupGivenUpEndsTheConnectAsAbandoned)
{
    ScriptedPop3Server server({ScriptedPop3Server::Reply("+OK\r\n")});
    TClientSocks client;
    {
        std::future<Result> connecting;
        HangingLookups hanging;
        connecting = ConnectOnItsOwnThread(client, kHangingHost, server.Port());
        ASSERT_TRUE(hanging.WaitForHanging(1, kLimit));
        client.AbandonLookup(false);
        ASSERT_EQ(connecting.wait_for(kLimit), std::future_status::ready);
        const Result result = connecting.get();
        EXPECT_FALSE(result.connected);
        EXPECT_EQ(result.error, wsa::kInterrupted);
        EXPECT_TRUE(result.abandoned);

        // The next connect goes on as usual, and giving up a lookup once it
        // is connected does nothing.
        ASSERT_TRUE(client.Connect(server.Port(), "127.0.0.1", kTimeout));
        EXPECT_FALSE(client.ConnectAbandoned());
        client.AbandonLookup(true);
        const char *received = client.ReceiveData();
        ASSERT_EQ(client.ReceivedLength(), 5);
        EXPECT_EQ(std::string(received, 5), "+OK\r\n");
    }
    EXPECT_TRUE(HelpersEnd());
}

}  // namespace
