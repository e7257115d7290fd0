// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/StepWaiter.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// A boot clock for tests: the monotonic clock plus the time the test says the
// machine slept (Jump), so a check thread's wait on it runs in real time and
// a sleep of the machine is one call. A wait on it looks at the clock again
// at least every poll step, so it sees a jump soon; every wait it enters is
// recorded with the time it began and the deadline it waits for.
class JumpStepClock final : public StepClock {
public:
    struct Wait {
        TimePoint began;
        TimePoint deadline;
    };

    explicit JumpStepClock(std::chrono::milliseconds poll = std::chrono::milliseconds(10));

    TimePoint Now() override;
    void SleepUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &wake,
                    TimePoint deadline) override;

    // The machine slept this long: the clock is that much later at once.
    void Jump(std::chrono::nanoseconds asleep);
    std::vector<Wait> Waits() const;
    // Whether a wait for `deadline` began at `since` or later.
    bool WaitedSince(TimePoint since, TimePoint deadline) const;

private:
    const std::chrono::milliseconds FPoll;
    mutable std::mutex FLock;
    std::chrono::nanoseconds FAsleep{0};  // under FLock
    std::vector<Wait> FWaits;             // under FLock
};
