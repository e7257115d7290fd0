// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/StepWaiter.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// Wait steps that the test grants one at a time: time passes for the check
// thread only by the steps granted, so a test counts exactly how many steps a
// wait took, and sees how many steps each sleep asked for. Steps granted
// while the thread is not asleep are used by its next sleep.
class ManualStepWaiter final : public StepWaiter {
public:
    // Nothing to note: steps count by grants, not from a clock.
    void Start() override {}
    uint32_t Sleep(uint32_t steps) override;
    void Wake() override;
    void ClearWake() override;
    void Cancel() override;

    // Lets `count` more steps pass.
    void Grant(uint64_t count);
    // Steps that have ended for the thread so far.
    uint64_t Taken() const;
    // True while the thread is blocked in a sleep that the steps granted so
    // far do not end, after exactly `taken` ended steps.
    bool IsParkedAt(uint64_t taken) const;
    // The length each sleep asked for, in order.
    std::vector<uint32_t> Sleeps() const;

private:
    // Under FLock, while asleep: the step whose end ends the running sleep.
    uint64_t End() const;

    mutable std::mutex FLock;
    std::condition_variable FChanged;
    uint64_t FGranted = 0;
    uint64_t FTaken = 0;                 // steps the sleeps have returned
    uint64_t FTarget = 0;                // the running sleep's last step, unless woken
    std::optional<uint64_t> FWakeStep;   // the step during which the first unused wake came
    bool FAsleep = false;
    bool FCancelled = false;
    std::vector<uint32_t> FSleeps;
};
