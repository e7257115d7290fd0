// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/EventWait.h"

#include <QCoreApplication>

#include <thread>

namespace {

bool Poll(const std::function<bool()> &condition, std::chrono::milliseconds limit,
          bool processEvents, std::chrono::milliseconds step = std::chrono::milliseconds(1))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is looked at before the deadline is, so even a zero limit gives it one look,
    // and the last look may fall just past the deadline.
    for (;;) {
        if (processEvents)
            QCoreApplication::processEvents();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // In WaitUntil, events that arrive during this sleep wait for the next pass.
        std::this_thread::sleep_for(step);
    }
}

}  // namespace

bool WaitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    return Poll(condition, limit, true);
}

bool PollUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    return Poll(condition, limit, false);
}

bool PollEvery(std::chrono::milliseconds step, const std::function<bool()> &condition,
               std::chrono::milliseconds limit)
{
    return Poll(condition, limit, false, step);
}
