#pragma once

#include <cstddef>
#include <ostream>

// What the process holds, read from /proc/self.
struct ProcessLoad {
    std::size_t descriptors = 0;  // entries of /proc/self/fd
    std::size_t threads = 0;      // entries of /proc/self/task
    long rssKb = 0;               // VmRSS of /proc/self/status

    static ProcessLoad Now();
};

std::ostream &operator<<(std::ostream &out, const ProcessLoad &load);
