// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

// How many connections may be under way at once, shared by the check threads
// of one window: a connection holds a place from before its name lookup until
// its socket is closed, so that a thousand mailboxes starting together need
// no more descriptors than the places. The others wait for a place in the
// order they asked, each able to give up its wait from another thread.
// Always held by std::shared_ptr: a place given out keeps its limit alive.
class ConnectionLimit : public std::enable_shared_from_this<ConnectionLimit> {
public:
    // What the window allows: enough for every usual set of mailboxes to
    // check at once, few enough for the descriptors of a small limit.
    static constexpr std::size_t kDefaultPlaces = 32;

    // One place, given back when the last holder lets it go.
    class Place {
    public:
        explicit Place(std::shared_ptr<ConnectionLimit> limit) : FLimit(std::move(limit)) {}
        ~Place() { FLimit->GiveBack(); }
        Place(const Place &) = delete;
        Place &operator=(const Place &) = delete;

    private:
        const std::shared_ptr<ConnectionLimit> FLimit;
    };

    // One waiter's turn in the line; made and reused by one connection.
    class Ticket {
    private:
        friend class ConnectionLimit;
        bool FCancelled = false;  // under the limit's lock
        bool FGranted = false;    // under the limit's lock
        std::condition_variable FChanged;
    };

    explicit ConnectionLimit(std::size_t places = kDefaultPlaces) : FFree(places) {}
    ConnectionLimit(const ConnectionLimit &) = delete;
    ConnectionLimit &operator=(const ConnectionLimit &) = delete;

    // Waits for a place, after everyone who asked before; null when the
    // ticket was cancelled before a place came.
    std::shared_ptr<Place> Take(Ticket &ticket);
    // From any thread: the ticket's wait, under way or still to come, ends.
    void Cancel(Ticket &ticket);
    // The ticket may wait again.
    void Rearm(Ticket &ticket);

    // Places given out and not yet given back.
    std::size_t InUse() const;
    // Waiters in line.
    std::size_t Waiting() const;

private:
    void GiveBack();

    mutable std::mutex FLock;
    std::size_t FFree;
    std::size_t FTaken = 0;
    std::deque<Ticket *> FLine;
};
