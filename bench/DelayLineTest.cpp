// SPDX-License-Identifier: GPL-3.0-or-later
// The slow-link relay's bookkeeping, with the times given: each chunk falls due
// its own delay after it was read, and turns are counted where the server
// answers.
#include "bench/DelayLine.h"
#include "bench/DelayProxy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;
using Clock = DelayLine::Clock;

TEST(DelayLineTest, ChunksReadApartFallDueAsFarApartOneDelayLater)
{
    const Clock::time_point start{};
    DelayLine line(25ms);
    EXPECT_EQ(line.NextDue(), std::nullopt);
    line.Take(start, "ab");
    line.Take(start + 1ms, "cd");
    line.Take(start + 2ms, "e");
    line.TakeEnd(start + 3ms);

    EXPECT_EQ(line.NextDue(), start + 25ms);
    EXPECT_EQ(line.Due(start + 25ms - 1us), "");
    EXPECT_EQ(line.Due(start + 25ms), "ab");
    line.Written(1);  // a partial write keeps the rest at the front
    EXPECT_EQ(line.Due(start + 25ms), "b");
    line.Written(1);
    // The next chunk is due 1 ms after the first, not a delay after it was written.
    EXPECT_EQ(line.NextDue(), start + 26ms);
    EXPECT_EQ(line.Due(start + 25ms), "");
    EXPECT_FALSE(line.PassEnd(start + 40ms));  // chunks come before the end
    EXPECT_EQ(line.Due(start + 40ms), "cd");
    line.Written(2);
    EXPECT_EQ(line.NextDue(), start + 27ms);
    EXPECT_EQ(line.Due(start + 27ms), "e");
    line.Written(1);
    EXPECT_EQ(line.NextDue(), start + 28ms);
    EXPECT_EQ(line.Due(start + 28ms), "");
    EXPECT_FALSE(line.PassEnd(start + 28ms - 1us));
    EXPECT_TRUE(line.PassEnd(start + 28ms));
    EXPECT_EQ(line.NextDue(), std::nullopt);
}

TEST(DelayLineTest, TurnsAreTheServersAnswersToWhatCameBefore)
{
    using D = DelayProxy::Direction;
    constexpr D kUp = D::kClientToServer;
    constexpr D kDown = D::kServerToClient;
    struct Case {
        const char *name;
        std::vector<D> reads;
        int turns;
    };
    const Case cases[] = {
        {"greeting alone", {kDown}, 1},
        {"greeting in two reads, then a command and its reply", {kDown, kDown, kUp, kDown}, 2},
        {"commands in two reads answered together", {kDown, kUp, kUp, kDown, kDown}, 2},
        {"the client speaks first and last", {kUp, kDown, kUp, kDown, kUp}, 2},
        {"nothing from the server", {kUp, kUp}, 0},
    };
    for (const Case &c : cases) {
        DelayProxy::Traffic traffic;
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            traffic.Read(c.reads[i], i + 1, std::chrono::microseconds(i));
        EXPECT_EQ(traffic.turns, c.turns) << c.name;
        uint64_t up = 0;
        uint64_t down = 0;
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            (c.reads[i] == kUp ? up : down) += i + 1;
        EXPECT_EQ(traffic.clientToServer, up) << c.name;
        EXPECT_EQ(traffic.serverToClient, down) << c.name;
        EXPECT_EQ(traffic.chunks.size(), c.reads.size()) << c.name;
    }
}
