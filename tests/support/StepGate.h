// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/StepWaiter.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

// Wait steps of a fixed length for many check threads, which the test can
// hold: while held, every thread whose sleep ends stays in it until the gate
// is released (or its own waiter is cancelled). With every thread parked so,
// no check runs and no hand-over is pending, and the process can be measured
// at rest.
class StepGate {
public:
    explicit StepGate(std::chrono::milliseconds length);
    StepGate(const StepGate &) = delete;
    StepGate &operator=(const StepGate &) = delete;

    // A waiter of its own for one thread; the gate must outlive it.
    std::shared_ptr<StepWaiter> NewWaiter();

    void Hold();
    void Release();
    // Threads that stay in a step because the gate is held.
    std::size_t Parked() const;

private:
    class Waiter;

    const std::chrono::milliseconds FLength;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    bool FHeld = false;         // under FLock
    std::size_t FParked = 0;    // under FLock
};
