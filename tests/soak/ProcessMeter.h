// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <ostream>

// What the process holds, read from /proc/self and from the allocator.
struct ProcessLoad {
    std::size_t descriptors = 0;  // entries of /proc/self/fd
    std::size_t threads = 0;      // entries of /proc/self/task
    long rssKb = 0;               // VmRSS of /proc/self/status
    // The blocks the program has allocated and not freed, as the allocator in
    // use counts them: without the free memory it keeps for reuse (but with
    // glibc's small per-thread caches of freed blocks), and under a sanitizer
    // without its quarantine and its own bookkeeping.
    long heapKb = 0;

    static ProcessLoad Now();
};

std::ostream &operator<<(std::ostream &out, const ProcessLoad &load);
