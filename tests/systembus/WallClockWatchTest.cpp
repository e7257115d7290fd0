// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock/WallClockWatch.h"

#include <gtest/gtest.h>

namespace {

// The system takes the watch (a timer at the end of time, cancelled by a
// step of the clock); the clock is not set by a test.
TEST(WallClockWatchTest, TheSystemTakesTheWatch)
{
    const WallClockWatch watch;
    EXPECT_TRUE(watch.Watching());
}

}  // namespace
