// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/HangingLookup.h"

#include <strings.h>

#include <condition_variable>
#include <mutex>

namespace {

// The state of the test program's one resolver.
std::mutex gLock;
// The one condition variable signals changes to both gHeld and gHanging; each waiter rechecks its
// own predicate.
std::condition_variable gChanged;
bool gHeld = false;
// Threads blocked inside HangIfAsked right now.
int gHanging = 0;

}  // namespace

bool HangIfAsked(const char *node)
{
    if (node == nullptr || ::strcasecmp(node, kHangingHost) != 0)
        return false;
    std::unique_lock lock(gLock);
    // Counting in before blocking lets WaitForHanging see the lookup as soon as it hangs.
    ++gHanging;
    gChanged.notify_all();
    gChanged.wait(lock, [] { return !gHeld; });
    --gHanging;
    // The decrement is announced so the destructor's wait for zero can finish.
    gChanged.notify_all();
    return true;
}

HangingLookups::HangingLookups()
{
    std::lock_guard lock(gLock);
    gHeld = true;
}

HangingLookups::~HangingLookups()
{
    std::unique_lock lock(gLock);
    gHeld = false;
    gChanged.notify_all();
    // Blocks until every hung lookup has left, so none is still inside after the object ends.
    gChanged.wait(lock, [] { return gHanging == 0; });
}

int HangingLookups::Hanging() const
{
    std::lock_guard lock(gLock);
    return gHanging;
}

bool HangingLookups::WaitForHanging(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(gLock);
    return gChanged.wait_for(lock, limit, [count] { return gHanging >= count; });
}
