// SPDX-License-Identifier: GPL-3.0-or-later
// Defining clock_gettime here takes the place of the C library's for the
// whole test program (the standard library's clocks included): the boot and
// the wall clock read as the C library's plus their shifts.
#include "tests/support/ShiftedClocks.h"

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdint>

namespace {

using ClockReader = int (*)(clockid_t, timespec *);

constexpr int64_t kNanosecondsPerSecond = 1000000000;

std::atomic<int64_t> gBootShift{0};  // nanoseconds
std::atomic<int64_t> gWallShift{0};  // nanoseconds

void Add(timespec &time, int64_t nanoseconds)
{
    const int64_t total = time.tv_nsec + nanoseconds % kNanosecondsPerSecond;
    time.tv_sec += static_cast<time_t>(nanoseconds / kNanosecondsPerSecond + total / kNanosecondsPerSecond);
    time.tv_nsec = static_cast<long>(total % kNanosecondsPerSecond);
    if (time.tv_nsec < 0) {
        time.tv_nsec += kNanosecondsPerSecond;
        --time.tv_sec;
    }
}

}  // namespace

namespace shiftedclocks {

void ShiftBootClock(std::chrono::nanoseconds by)
{
    gBootShift += by.count();
}

void ShiftWallClock(std::chrono::nanoseconds by)
{
    gWallShift += by.count();
}

void Reset()
{
    gBootShift = 0;
    gWallShift = 0;
}

}  // namespace shiftedclocks

extern "C" int clock_gettime(clockid_t clock, timespec *time)
{
    static const auto next = reinterpret_cast<ClockReader>(::dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = next(clock, time);
    if (result != 0)
        return result;
    if (clock == CLOCK_BOOTTIME)
        Add(*time, gBootShift);
    else if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)
        Add(*time, gWallShift);
    return result;
}
