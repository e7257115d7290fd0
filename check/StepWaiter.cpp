// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/StepWaiter.h"

#include <algorithm>
#include <ctime>
#include <utility>

BootClock::time_point BootClock::now() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // Seconds and nanoseconds are summed into one nanosecond count on the boot clock.
    return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
}

StepClock::TimePoint BootStepClock::Now()
{
    return BootClock::now();
}

// The wall-clock deadline saturates, so a deadline at the end of time (see
// TimedStepWaiter::Boundary) stays there instead of wrapping.
void BootStepClock::SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &wake,
                               TimePoint deadline)
{
    using WallClock = std::chrono::system_clock;
    const WallClock::time_point wallNow = WallClock::now();
    const StepClock::TimePoint bootNow = Now();
    if (deadline <= bootNow)
        return;
    const auto ahead = std::chrono::duration_cast<WallClock::duration>(deadline - bootNow);
    // The test is written as max minus wallNow so that the comparison itself cannot overflow.
    const WallClock::time_point wallDeadline
        = ahead >= WallClock::time_point::max() - wallNow ? WallClock::time_point::max() : wallNow + ahead;
    wake.wait_until(lock, wallDeadline);
}

TimedStepWaiter::TimedStepWaiter(std::chrono::milliseconds length, std::shared_ptr<StepClock> clock)
    : FLength(length), FClock(std::move(clock)), FOrigin(FClock->Now())
{
}

void TimedStepWaiter::Start()
{
    std::lock_guard lock(FLock);
    FOrigin = FClock->Now();
    // Steps reported before are forgotten and the next Sleep counts from this origin; a pending
    // wake is kept.
    FEnded = 0;
}

uint32_t TimedStepWaiter::Sleep(uint32_t steps)
{
    std::unique_lock lock(FLock);
    // Example: FEnded 3 and steps 5 give target 8; steps 0 give target 4.
    const uint64_t target = FEnded + std::max<uint32_t>(steps, 1);
    for (;;) {
        if (FCancelled)
            return 0;
        uint64_t end = target;
        // A wake cuts the sleep to the end of the step it fell in, never to less than one step:
        // with FEnded 3 and a wake 4.5 steps after the origin, end is 5.
        if (FWokenAt)
            end = std::min(target, std::max(FEnded + 1, StepAt(*FWokenAt)));
        const StepClock::TimePoint deadline = Boundary(end);
        if (FClock->Now() >= deadline) {
            const auto ended = static_cast<uint32_t>(end - FEnded);
            FEnded = end;
            // The wake is used up by this return, so it ends no later sleep.
            FWokenAt.reset();
            return ended;
        }
        // After any return, cancellation, a new wake and the clock are looked at again.
        FClock->SleepUntil(lock, FWake, deadline);
    }
}

void TimedStepWaiter::Wake()
{
    std::lock_guard lock(FLock);
    // Only the first wake counts, since a later one could only move the end later.
    if (!FWokenAt)
        FWokenAt = FClock->Now();
    FWake.notify_all();
}

void TimedStepWaiter::ClearWake()
{
    std::lock_guard lock(FLock);
    FWokenAt.reset();
}

void TimedStepWaiter::Cancel()
{
    std::lock_guard lock(FLock);
    FCancelled = true;
    FWake.notify_all();
}

// The sleep returns as if for no reason, and its loop asks the clock for
// the same deadline again.
void TimedStepWaiter::Retime()
{
    std::lock_guard lock(FLock);
    FWake.notify_all();
}

// Saturates instead of overflowing, for long steps times many of them.
StepClock::TimePoint TimedStepWaiter::Boundary(uint64_t step) const
{
    // The number of steps that fit between the origin and the clock's maximum; any step at or past
    // it maps to max.
    const auto room = static_cast<uint64_t>((StepClock::TimePoint::max() - FOrigin) / FLength);
    if (step >= room)
        return StepClock::TimePoint::max();
    return FOrigin + FLength * static_cast<int64_t>(step);
}

uint64_t TimedStepWaiter::StepAt(StepClock::TimePoint time) const
{
    // A wake kept from before Start() counts as falling in step 1.
    if (time < FOrigin)
        return 1;
    return static_cast<uint64_t>((time - FOrigin) / FLength) + 1;
}
