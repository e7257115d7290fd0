// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// Moves the boot clock and the wall clock of the whole test program away from
// the monotonic clock, which stays as it is: a suspend of the machine moves
// the boot and the wall clock on together, a setting of the wall clock moves
// it alone. So a test tells apart which clock a wait runs on, which a machine
// that never slept cannot (there boot and monotonic clock agree).
//
// Linked only by the test programs that shift clocks: its clock_gettime()
// takes the place of the C library's, and adds the shifts to what that reads.
// Only the readings move: a wait the kernel times (a condition variable's
// deadline) still ends by the real clocks.
namespace shiftedclocks {

// Adds to the boot clock's shift.
void ShiftBootClock(std::chrono::nanoseconds by);
// Adds to the wall clock's shift.
void ShiftWallClock(std::chrono::nanoseconds by);
// Both shifts back to none.
void Reset();

}  // namespace shiftedclocks
