// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// The polling interval in milliseconds for the options file's "time" in
// minutes. Minutes whose milliseconds do not fit 32 bits (beyond about 24.8
// days either way) give the nearest value that fits, rather than a wrapped
// one, so a huge interval stays huge and is written back as 35791 minutes.
int32_t IntervalFromMinutes(int32_t minutes);

// The most minutes whose milliseconds fit 32 bits.
inline constexpr int32_t kMaxIntervalMinutes = 35791;

// The interval for minutes typed by the user: nullopt for a number of minutes
// below 0 or above kMaxIntervalMinutes, so such a number is refused rather
// than changed.
std::optional<int32_t> TypedInterval(int32_t minutes);

// The options file's "time" for an interval: whole minutes, by unsigned
// division, as the interval is written back.
int32_t MinutesOf(int32_t interval);
