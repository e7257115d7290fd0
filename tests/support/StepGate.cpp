// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/StepGate.h"

// Timed steps of the gate's length; a sleep that ends while the gate is held
// stays until it is released (or the waiter is cancelled).
class StepGate::Waiter final : public StepWaiter {
public:
    explicit Waiter(StepGate &gate) : FGate(gate), FSteps(gate.FLength) {}

    void Start() override { FSteps.Start(); }

    uint32_t Sleep(uint32_t steps) override
    {
        const uint32_t ended = FSteps.Sleep(steps);
        std::unique_lock lock(FGate.FLock);
        if (ended > 0 && !FCancelled && FGate.FHeld) {
            ++FGate.FParked;
            FGate.FChanged.wait(lock, [this] { return FCancelled || !FGate.FHeld; });
            --FGate.FParked;
        }
        return FCancelled ? 0 : ended;
    }

    void Wake() override { FSteps.Wake(); }
    void ClearWake() override { FSteps.ClearWake(); }

    void Cancel() override
    {
        FSteps.Cancel();
        std::lock_guard lock(FGate.FLock);
        FCancelled = true;
        FGate.FChanged.notify_all();
    }

private:
    StepGate &FGate;
    TimedStepWaiter FSteps;
    bool FCancelled = false;  // under the gate's FLock
};

StepGate::StepGate(std::chrono::milliseconds length) : FLength(length) {}

std::shared_ptr<StepWaiter> StepGate::NewWaiter()
{
    return std::make_shared<Waiter>(*this);
}

void StepGate::Hold()
{
    std::lock_guard lock(FLock);
    FHeld = true;
}

void StepGate::Release()
{
    std::lock_guard lock(FLock);
    FHeld = false;
    FChanged.notify_all();
}

std::size_t StepGate::Parked() const
{
    std::lock_guard lock(FLock);
    return FParked;
}
