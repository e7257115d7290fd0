// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/DelayLine.h"

// Drops an empty read, because an empty chunk in the deque marks the end of the stream; each chunk
// is due one delay after its own read, so reads at 0 and 1 ms with 25 ms delay fall due at 25 and
// 26 ms.
void DelayLine::Take(Clock::time_point readAt, std::string_view bytes)
{
    if (!bytes.empty())
        FChunks.push_back({readAt + FDelay, std::string(bytes)});
}

void DelayLine::TakeEnd(Clock::time_point readAt)
{
    // The end marker: no bytes, queued behind every chunk taken before it.
    FChunks.push_back({readAt + FDelay, {}});
}

std::optional<DelayLine::Clock::time_point> DelayLine::NextDue() const
{
    if (FChunks.empty())
        return std::nullopt;
    return FChunks.front().due;
}

std::string_view DelayLine::Due(Clock::time_point now) const
{
    if (FChunks.empty() || FChunks.front().due > now)
        return {};
    const Chunk &front = FChunks.front();
    // Skips the bytes already written, so a partial send resumes where it stopped.
    return std::string_view(front.bytes).substr(front.written);
}

void DelayLine::Written(std::size_t count)
{
    Chunk &front = FChunks.front();
    front.written += count;
    // Only a fully written chunk leaves the front, letting the next one become due.
    if (front.written == front.bytes.size())
        FChunks.pop_front();
}

bool DelayLine::PassEnd(Clock::time_point now)
{
    if (FChunks.empty() || !FChunks.front().bytes.empty() || FChunks.front().due > now)
        return false;
    FChunks.pop_front();
    return true;
}
