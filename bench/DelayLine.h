// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// One direction of a link with a fixed delay: each chunk read from one side is
// due at the other side `delay` after it was read, whatever came before it, so
// chunks read 1 ms apart fall due 1 ms apart. The end of the stream (the
// reading side closed) is due the same way, after the chunks before it. The
// times are given by the caller.
class DelayLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit DelayLine(Clock::duration delay) : FDelay(delay) {}

    void Take(Clock::time_point readAt, std::string_view bytes);
    void TakeEnd(Clock::time_point readAt);

    // When the front chunk or the end falls due; nothing when nothing waits.
    std::optional<Clock::time_point> NextDue() const;
    // The front chunk's bytes not written yet, when it is due at `now`;
    // empty otherwise (and at the end).
    std::string_view Due(Clock::time_point now) const;
    // `count` bytes of the front chunk were written.
    void Written(std::size_t count);
    // Whether the end is at the front and due at `now`; if so, takes it.
    bool PassEnd(Clock::time_point now);
    // Drops what waits (the side it goes to is gone).
    void Clear() { FChunks.clear(); }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;  // empty: the end
        std::size_t written = 0;
    };

    Clock::duration FDelay;
    std::deque<Chunk> FChunks;
};
