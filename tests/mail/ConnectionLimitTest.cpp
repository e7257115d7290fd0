// SPDX-License-Identifier: GPL-3.0-or-later
// The limit of connections under way: places in the order asked, a wait that
// another thread can end, and places given back by their last holder.
#include "mail/ConnectionLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

bool PollUntil(const std::function<bool()> &condition)
{
    const auto end = std::chrono::steady_clock::now() + kLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// One waiter on a thread of its own, keeping the place it gets.
struct Waiter {
    ConnectionLimit::Ticket ticket;
    std::shared_ptr<ConnectionLimit::Place> place;
    bool ended = false;  // under the test's lock
    std::thread thread;
};

TEST(ConnectionLimit, PlacesGoToTheWaitersInTheOrderTheyAsked)
{
    auto limit = std::make_shared<ConnectionLimit>(1);
    ConnectionLimit::Ticket first;
    auto held = limit->Take(first);
    ASSERT_TRUE(held);
    EXPECT_EQ(limit->InUse(), 1u);

    std::mutex lock;
    std::vector<int> order;
    std::vector<std::unique_ptr<Waiter>> waiters;
    for (int i = 0; i < 3; ++i) {
        auto waiter = std::make_unique<Waiter>();
        Waiter &self = *waiter;
        self.thread = std::thread([&, i, limit] {
            auto place = limit->Take(self.ticket);
            std::lock_guard guard(lock);
            order.push_back(i);
            self.place = std::move(place);
            self.ended = true;
        });
        waiters.push_back(std::move(waiter));
        ASSERT_TRUE(PollUntil([&] { return limit->Waiting() == static_cast<std::size_t>(i + 1); }));
    }

    // Each place given back goes to the next in line, and only to it.
    held.reset();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PollUntil([&] {
            std::lock_guard guard(lock);
            return waiters[i]->ended;
        }));
        std::lock_guard guard(lock);
        EXPECT_TRUE(waiters[i]->place);
        EXPECT_EQ(order.size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(limit->InUse(), 1u);
        waiters[i]->place.reset();
    }
    for (auto &waiter : waiters)
        waiter->thread.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(limit->InUse(), 0u);
}

TEST(ConnectionLimit, ACancelledWaitEndsWithoutAPlaceAndLeavesTheLine)
{
    auto limit = std::make_shared<ConnectionLimit>(1);
    ConnectionLimit::Ticket holder;
    auto held = limit->Take(holder);

    ConnectionLimit::Ticket ticket;
    std::shared_ptr<ConnectionLimit::Place> got;
    std::thread waiting([&] { got = limit->Take(ticket); });
    ASSERT_TRUE(PollUntil([&] { return limit->Waiting() == 1; }));
    limit->Cancel(ticket);
    waiting.join();
    EXPECT_FALSE(got);
    EXPECT_EQ(limit->Waiting(), 0u);

    // Cancelled stays cancelled until rearmed, even with places free.
    held.reset();
    EXPECT_FALSE(limit->Take(ticket));
    limit->Rearm(ticket);
    EXPECT_TRUE(limit->Take(ticket));
}

// A place shared by two holders is given back by the last of them.
TEST(ConnectionLimit, APlaceIsGivenBackByItsLastHolder)
{
    auto limit = std::make_shared<ConnectionLimit>(2);
    ConnectionLimit::Ticket ticket;
    auto place = limit->Take(ticket);
    std::shared_ptr<void> other = place;
    place.reset();
    EXPECT_EQ(limit->InUse(), 1u);
    other.reset();
    EXPECT_EQ(limit->InUse(), 0u);
}

}  // namespace
