#include "tests/support/StepGate.h"

class StepGate::Waiter final : public StepWaiter {
public:
    explicit Waiter(StepGate &gate) : FGate(gate) {}

    void SleepStep() override
    {
        std::unique_lock lock(FGate.FLock);
        FGate.FChanged.wait_for(lock, FGate.FLength, [this] { return FCancelled; });
        if (FCancelled || !FGate.FHeld)
            return;
        ++FGate.FParked;
        FGate.FChanged.wait(lock, [this] { return FCancelled || !FGate.FHeld; });
        --FGate.FParked;
    }

    void Cancel() override
    {
        std::lock_guard lock(FGate.FLock);
        FCancelled = true;
        FGate.FChanged.notify_all();
    }

private:
    StepGate &FGate;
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
