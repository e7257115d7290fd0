// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// The steps of a check thread's wait between checks. The thread counts steps,
// not clock time, so tests can drive the wait step by step; but it sleeps
// through as many steps as it can at once, so a thread that waits out its
// interval wakes once, not once a step.
//
// Steps are numbered from the start of a wait: step k ends k step lengths
// after Start(). A wake ends the sleep at the end of the step that is running
// when it arrives.
class StepWaiter {
public:
    virtual ~StepWaiter() = default;
    // A wait begins now: its steps count from here.
    virtual void Start() = 0;
    // Blocks until `steps` more steps have ended, or until the end of the step
    // during which Wake() was called (also a Wake() made before this call and
    // since the last ClearWake() or the last return of Sleep); returns how many
    // steps ended, 1 to `steps`. A sleep of 0 steps is a sleep of 1, so a
    // caller that asks for none still waits instead of spinning. Returns 0 at
    // once once Cancel() has been called.
    virtual uint32_t Sleep(uint32_t steps) = 0;
    // Asks the sleeping thread (or its next sleep) to end at the end of the
    // running step. Called by the thread's owner under the lock that guards
    // the reason for the wake.
    virtual void Wake() = 0;
    // Forgets the wakes so far: called by the sleeping thread under that same
    // lock once it has looked at their reasons, so no wake is lost and none
    // ends a later sleep for nothing.
    virtual void ClearWake() = 0;
    // Ends the running Sleep and makes every later one return 0 at once.
    // Called from the GUI thread when the check thread is stopped.
    virtual void Cancel() = 0;
    // The wall clock was set: a sleep that keeps its end on the wall clock
    // works it out anew, without ending early. Steps that do not use the
    // wall clock need nothing.
    virtual void Retime() {}
};

// The clock the wait between checks is measured on: CLOCK_BOOTTIME, which
// runs on while the machine is suspended, so time asleep counts as waited.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

// What the timed steps need of time: the boot clock, and a sleep on a
// condition variable that ends by a deadline on that clock.
class StepClock {
public:
    using TimePoint = BootClock::time_point;

    virtual ~StepClock() = default;
    virtual TimePoint Now() = 0;
    // Waits on `wake` with `lock` released until `deadline` or a notification
    // (or for no reason, as condition variables do).
    virtual void SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &wake,
                            TimePoint deadline) = 0;
};

// The boot clock, and a wait that ends by a deadline on it.
//
// A condition variable cannot wait on the boot clock itself, only on the
// monotonic clock (which stops during a suspend, so a deadline on it moves
// later by the time asleep) or on the wall clock (which runs on). The wait
// therefore goes to the wall-clock moment that lies as far ahead as the
// deadline does on the boot clock: after a resume the kernel ends it at once
// if the deadline passed while asleep. The caller's loop looks at the boot
// clock again after every return, so a wall clock set forward only ends a
// wait early. A wall clock set back during a wait would lengthen it by as
// much: TimedStepWaiter::Retime() has the wait work out its wall-clock end
// anew, for whoever learns that the wall clock was set.
class BootStepClock final : public StepClock {
public:
    TimePoint Now() override;
    void SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &wake,
                    TimePoint deadline) override;
};

// Steps of fixed length on a step clock (the boot clock): one second in the program.
class TimedStepWaiter final : public StepWaiter {
public:
    explicit TimedStepWaiter(std::chrono::milliseconds length = std::chrono::seconds(1),
                             std::shared_ptr<StepClock> clock = std::make_shared<BootStepClock>());

    void Start() override;
    uint32_t Sleep(uint32_t steps) override;
    void Wake() override;
    void ClearWake() override;
    void Cancel() override;
    void Retime() override;

private:
    // The end of step `step` of the current wait (Start() is the end of step 0).
    StepClock::TimePoint Boundary(uint64_t step) const;
    // The step running at `time`; the first of the wait for a time before it.
    uint64_t StepAt(StepClock::TimePoint time) const;

    const std::chrono::milliseconds FLength;
    const std::shared_ptr<StepClock> FClock;
    std::mutex FLock;
    std::condition_variable FWake;
    StepClock::TimePoint FOrigin;              // under FLock: the start of the wait
    uint64_t FEnded = 0;                       // under FLock: steps of the wait that Sleep has reported
    std::optional<StepClock::TimePoint> FWokenAt;  // under FLock: the first wake not yet used
    bool FCancelled = false;                   // under FLock
};
