// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/desktopbus/ThreadWake.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

// The counter starts at zero and reads never block, so Take before any Post returns false.
ThreadWake::ThreadWake() : FFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ThreadWake::~ThreadWake()
{
    close(FFd);
}

void ThreadWake::Post(const char *what)
{
    const uint64_t one = 1;
    if (write(FFd, &one, sizeof one) != sizeof one)
        ADD_FAILURE() << "cannot wake " << what;
}

bool ThreadWake::Take()
{
    uint64_t count = 0;
    // One read takes and zeroes the whole count, so several Posts need only one Take.
    return read(FFd, &count, sizeof count) == sizeof count;
}
