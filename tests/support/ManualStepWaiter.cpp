// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ManualStepWaiter.h"

#include <algorithm>

uint32_t ManualStepWaiter::Sleep(uint32_t steps)
{
    std::unique_lock lock(FLock);
    FSleeps.push_back(steps);
    // A zero-step sleep is taken as one: with FTaken 3, Sleep(0) ends at step 4 and Sleep(5) at
    // step 8.
    FTarget = FTaken + std::max<uint32_t>(steps, 1);
    FAsleep = true;
    // A Wake while blocked can lower End, so fewer grants finish the sleep.
    FChanged.wait(lock, [this] { return FCancelled || FGranted >= End(); });
    FAsleep = false;
    if (FCancelled)
        return 0;
    const uint64_t end = End();
    // With FTaken 3, target 8 and a wake at FGranted 4, FWakeStep is 5 and End is 5, so the sleep
    // returns 2.
    const auto ended = static_cast<uint32_t>(end - FTaken);
    FTaken = end;
    // The wake is used up by this sleep.
    FWakeStep.reset();
    return ended;
}

void ManualStepWaiter::Wake()
{
    std::lock_guard lock(FLock);
    // Only the first wake sets the step; later ones keep it until a sleep uses it or ClearWake
    // drops it.
    if (!FWakeStep)
        FWakeStep = FGranted + 1;
    FChanged.notify_all();
}

void ManualStepWaiter::ClearWake()
{
    std::lock_guard lock(FLock);
    FWakeStep.reset();
}

void ManualStepWaiter::Cancel()
{
    std::lock_guard lock(FLock);
    FCancelled = true;
    FChanged.notify_all();
}

void ManualStepWaiter::Grant(uint64_t count)
{
    std::lock_guard lock(FLock);
    FGranted += count;
    FChanged.notify_all();
}

uint64_t ManualStepWaiter::Taken() const
{
    std::lock_guard lock(FLock);
    // While asleep, progress is the steps granted, capped at the step that ends the sleep.
    return FAsleep ? std::min(FGranted, End()) : FTaken;
}

bool ManualStepWaiter::IsParkedAt(uint64_t taken) const
{
    std::lock_guard lock(FLock);
    return FAsleep && !FCancelled && FGranted < End() && FGranted == taken;
}

std::vector<uint32_t> ManualStepWaiter::Sleeps() const
{
    std::lock_guard lock(FLock);
    return FSleeps;
}

uint64_t ManualStepWaiter::End() const
{
    if (!FWakeStep)
        return FTarget;
    // The floor of FTaken + 1 makes a stale wake still cost one step: with FWakeStep 2 and FTaken
    // 5, End is 6.
    return std::min(FTarget, std::max(FTaken + 1, *FWakeStep));
}
