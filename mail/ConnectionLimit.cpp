// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/ConnectionLimit.h"

#include <algorithm>

// A ticket cancelled before this call returns null at once, so a Cancel() that came first still
// ends the wait; only Rearm() clears it.
std::shared_ptr<ConnectionLimit::Place> ConnectionLimit::Take(Ticket &ticket)
{
    std::unique_lock lock(FLock);
    if (ticket.FCancelled)
        return nullptr;
    // A free place goes to a newcomer only while nobody waits, which keeps the line's order:
    // anyone already in line is served by GiveBack instead.
    if (FFree > 0 && FLine.empty()) {
        --FFree;
        ++FTaken;
    } else {
        // Cleared before waiting, because a reused ticket may still hold its last grant.
        ticket.FGranted = false;
        FLine.push_back(&ticket);
        ticket.FChanged.wait(lock, [&] { return ticket.FGranted || ticket.FCancelled; });
        // When a grant and a cancel both came, the grant wins: GiveBack has already handed this
        // ticket the place, and returning null would lose it.
        if (!ticket.FGranted) {
            FLine.erase(std::find(FLine.begin(), FLine.end(), &ticket));
            return nullptr;
        }
    }
    lock.unlock();
    // The Place keeps the limit alive through shared_from_this, so the limit must already be owned
    // by a std::shared_ptr.
    return std::make_shared<Place>(shared_from_this());
}

void ConnectionLimit::Cancel(Ticket &ticket)
{
    std::lock_guard lock(FLock);
    ticket.FCancelled = true;
    ticket.FChanged.notify_one();
}

void ConnectionLimit::Rearm(Ticket &ticket)
{
    std::lock_guard lock(FLock);
    ticket.FCancelled = false;
}

std::size_t ConnectionLimit::InUse() const
{
    std::lock_guard lock(FLock);
    return FTaken;
}

std::size_t ConnectionLimit::Waiting() const
{
    std::lock_guard lock(FLock);
    return FLine.size();
}

// A place given back goes straight to the first in line, if any, and stays taken.
void ConnectionLimit::GiveBack()
{
    std::lock_guard lock(FLock);
    if (FLine.empty()) {
        --FTaken;
        ++FFree;
        return;
    }
    Ticket *next = FLine.front();
    FLine.pop_front();
    // Set under the lock that the waiter's predicate reads, so the grant cannot be missed between
    // its check and its wait.
    next->FGranted = true;
    next->FChanged.notify_one();
}
