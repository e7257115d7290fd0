// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Interval.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kMsPerMinute = 60000;
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

}  // namespace

static_assert(kMaxIntervalMinutes * kMsPerMinute <= kMax && (kMaxIntervalMinutes + 1) * kMsPerMinute > kMax);

int32_t IntervalFromMinutes(int32_t minutes)
{
    // Widening to 64 bits before multiplying keeps the product exact; 40000 minutes gives
    // 2400000000, above the 32-bit maximum, so 2147483647 is returned.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{minutes} * kMsPerMinute, kMin, kMax));
}

std::optional<int32_t> TypedInterval(int32_t minutes)
{
    if (minutes < 0 || minutes > kMaxIntervalMinutes)
        return std::nullopt;
    return static_cast<int32_t>(minutes * kMsPerMinute);
}

int32_t MinutesOf(int32_t interval)
{
    // A negative interval divides as unsigned: -60000 gives 71581 minutes, not -1.
    return static_cast<int32_t>(static_cast<uint32_t>(interval) / kMsPerMinute);
}
