// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/JumpStepClock.h"

#include <algorithm>

JumpStepClock::JumpStepClock(std::chrono::milliseconds poll) : FPoll(poll)
{
}

StepClock::TimePoint JumpStepClock::Now()
{
    const std::lock_guard lock(FLock);
    // Real monotonic time plus the sum of all jumps: after Jump(2s) and Jump(3s), Now is 5 s ahead
    // of steady_clock.
    return TimePoint(std::chrono::steady_clock::now().time_since_epoch() + FAsleep);
}

void JumpStepClock::SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &wake,
                               TimePoint deadline)
{
    const TimePoint now = Now();
    // A deadline already reached returns at once and records no wait.
    if (now >= deadline)
        return;
    {
        // FLock is taken apart from the caller's lock, which stays held around the condition wait.
        const std::lock_guard own(FLock);
        FWaits.push_back({now, deadline});
    }
    // Waits at most one poll step, 10 ms by default, so with 1 s left it returns after 10 ms,
    // possibly before the deadline, letting a Jump show up soon.
    wake.wait_for(lock, std::min<std::chrono::nanoseconds>(deadline - now, FPoll));
}

void JumpStepClock::Jump(std::chrono::nanoseconds asleep)
{
    const std::lock_guard lock(FLock);
    FAsleep += asleep;
}

std::vector<JumpStepClock::Wait> JumpStepClock::Waits() const
{
    const std::lock_guard lock(FLock);
    return FWaits;
}

bool JumpStepClock::WaitedSince(TimePoint since, TimePoint deadline) const
{
    const std::lock_guard lock(FLock);
    // Deadlines must match exactly, not just fall near each other.
    return std::any_of(FWaits.begin(), FWaits.end(),
                       [&](const Wait &wait) { return wait.began >= since && wait.deadline == deadline; });
}
