// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/HandOver.h"
#include "tests/check/CheckTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A worker thread that hands one piece of work over and keeps Run's answer.
class Worker {
public:
    Worker(HandOverQueue &queue, std::function<void()> work)
        : FThread([this, &queue, work = std::move(work)] {
              FResult = queue.Run(work, FStopped);
              FDone = true;
          })
    {
    }
    ~Worker() { FThread.join(); }

    void Stop() { FStopped = true; }
    bool Done() const { return FDone; }
    bool Result() const { return FResult; }

private:
    std::atomic<bool> FStopped{false};
    std::atomic<bool> FDone{false};
    std::atomic<bool> FResult{false};
    std::thread FThread;
};

TEST(HandOverTest, RunsTheWorkOnTheGuiThreadAndWaitsForIt)
{
    auto queue = std::make_shared<HandOverQueue>();
    HandOverPump pump(queue);
    const auto mainThread = std::this_thread::get_id();
    std::string written;  // by the worker, read on the main thread
    std::thread::id ranOn;
    std::string seen;
    const std::atomic<bool> stopped{false};
    std::atomic<bool> afterRun{false};
    std::thread worker([&] {
        written = "from the worker";
        EXPECT_TRUE(queue->Run([&] { ranOn = std::this_thread::get_id(); seen = written; }, stopped));
        // Run returned: the work has run, and what it wrote is visible here.
        EXPECT_EQ(seen, "from the worker");
        afterRun = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return afterRun.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(queue->PendingCount(), 0u);
}

// A piece of work that throws: its error goes to the pump's handler, not into
// the event loop; its worker learns it did not run, and the next piece runs.
TEST(HandOverTest, AnErrorOfTheWorkGoesToTheHandlerAndTheNextPieceRuns)
{
    auto queue = std::make_shared<HandOverQueue>();
    std::vector<std::string> errors;
    HandOverPump pump(queue, [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error &thrown) {
            errors.push_back(thrown.what());
        }
    });
    Worker failing(*queue, [] { throw std::runtime_error("refused"); });
    ASSERT_TRUE(WaitUntil([&] { return failing.Done(); }));
    bool ran = false;
    Worker next(*queue, [&] { ran = true; });
    ASSERT_TRUE(WaitUntil([&] { return next.Done(); }));

    EXPECT_FALSE(failing.Result());
    EXPECT_EQ(errors, std::vector<std::string>{"refused"});
    EXPECT_TRUE(next.Result());
    EXPECT_TRUE(ran);
}

// A piece of work that opens a modal loop: hand-overs keep running inside it.
TEST(HandOverTest, RunsInsideANestedEventLoop)
{
    auto queue = std::make_shared<HandOverQueue>();
    HandOverPump pump(queue);
    std::vector<std::string> order;
    std::atomic<bool> outerStarted{false};
    std::unique_ptr<Worker> inner;
    Worker outer(*queue, [&] {
        order.push_back("outer begins");
        outerStarted = true;
        inner = std::make_unique<Worker>(*queue, [&] { order.push_back("inner"); });
        // A modal loop, as a message box would run it, until the inner work has run.
        QEventLoop modal;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &modal, [&] {
            if (inner->Done())
                modal.quit();
        });
        poll.start(1);
        QTimer::singleShot(kLimit, &modal, &QEventLoop::quit);
        modal.exec();
        EXPECT_TRUE(inner->Done());
        order.push_back("outer ends");
    });
    EXPECT_TRUE(WaitUntil([&] { return outer.Done(); }));
    EXPECT_TRUE(outer.Result());
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->Result());
    EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
}

// A stop drops work already queued: woken at once when told, and in any case
// the GUI thread looks at the flag before running it.
TEST(HandOverTest, StoppedWorkIsNeverRun)
{
    for (const bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "worker woken by NotifyStopped" : "flag seen by the pump");
        auto queue = std::make_shared<HandOverQueue>();
        HandOverPump pump(queue);
        bool ran = false;
        Worker worker(*queue, [&] { ran = true; });
        ASSERT_TRUE(PollUntil([&] { return queue->PendingCount() == 1; }));
        worker.Stop();
        if (notify) {
            queue->NotifyStopped();
            EXPECT_TRUE(PollUntil([&] { return worker.Done(); }));
            EXPECT_EQ(queue->PendingCount(), 0u);
        }
        EXPECT_TRUE(WaitUntil([&] { return worker.Done(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(worker.Result());
        EXPECT_FALSE(ran);
    }
}

TEST(HandOverTest, WorkIsDroppedOnceThePumpIsGone)
{
    auto queue = std::make_shared<HandOverQueue>();
    auto pump = std::make_unique<HandOverPump>(queue);
    bool ran = false;
    {
        Worker queued(*queue, [&] { ran = true; });
        ASSERT_TRUE(PollUntil([&] { return queue->PendingCount() == 1; }));
        pump.reset();
        EXPECT_TRUE(PollUntil([&] { return queued.Done(); }));
        EXPECT_FALSE(queued.Result());
    }
    {
        Worker late(*queue, [&] { ran = true; });
        EXPECT_TRUE(PollUntil([&] { return late.Done(); }));
        EXPECT_FALSE(late.Result());
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(queue->PendingCount(), 0u);
}

// Starts `count` workers, one at a time so that their work is queued in the
// order of their numbers; each piece notes its number in `ran`.
std::vector<std::unique_ptr<Worker>> QueueNumbered(HandOverQueue &queue, std::size_t count,
                                                   std::vector<std::size_t> &ran)
{
    std::vector<std::unique_ptr<Worker>> workers;
    for (std::size_t number = 0; number < count; ++number) {
        workers.push_back(std::make_unique<Worker>(queue, [&ran, number] { ran.push_back(number); }));
        if (!PollUntil([&] { return queue.PendingCount() == number + 1; }))
            ADD_FAILURE() << "worker " << number << " never queued its work";
    }
    return workers;
}

constexpr std::size_t kWaiters = 3;

struct StopCase {
    const char *name;
    std::optional<std::size_t> stopped;  // the worker stopped while all wait
};

void PrintTo(const StopCase &param, std::ostream *out)
{
    *out << param.name;
}

class SeveralWaitersTest : public ::testing::TestWithParam<StopCase> {};

// Several threads wait at once, each for its own piece of work: each returns
// once its own piece has run, in the order queued, and a stop made while all
// wait ends the stopped thread's wait before anything runs, and no other's.
TEST_P(SeveralWaitersTest, EachWaitEndsWithItsOwnWork)
{
    const std::optional<std::size_t> stopped = GetParam().stopped;
    auto queue = std::make_shared<HandOverQueue>();
    std::vector<std::size_t> ran;
    std::vector<std::unique_ptr<Worker>> workers;
    // Destroyed before the workers: a failed assertion drops their work
    // instead of leaving them waiting.
    HandOverPump pump(queue);
    workers = QueueNumbered(*queue, kWaiters, ran);

    std::vector<std::size_t> expected;
    for (std::size_t number = 0; number < kWaiters; ++number) {
        if (number != stopped)
            expected.push_back(number);
    }
    if (stopped) {
        workers[*stopped]->Stop();
        queue->NotifyStopped();
        ASSERT_TRUE(PollUntil([&] { return workers[*stopped]->Done(); }));
        EXPECT_FALSE(workers[*stopped]->Result());
    }
    EXPECT_EQ(queue->PendingCount(), expected.size());
    for (const std::size_t number : expected)
        EXPECT_FALSE(workers[number]->Done()) << number;

    for (const std::size_t number : expected) {
        EXPECT_TRUE(WaitUntil([&] { return workers[number]->Done(); })) << number;
        EXPECT_TRUE(workers[number]->Result()) << number;
    }
    EXPECT_EQ(ran, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, SeveralWaitersTest,
    ::testing::Values(StopCase{"NoneStopped", std::nullopt}, StopCase{"FirstStopped", 0},
                      StopCase{"MiddleStopped", kWaiters / 2}, StopCase{"LastStopped", kWaiters - 1}),
    [](const ::testing::TestParamInfo<StopCase> &param) { return std::string(param.param.name); });

// Every waiting thread learns that its work will never run.
TEST(HandOverTest, EveryQueuedWaiterReturnsOnceThePumpIsGone)
{
    auto queue = std::make_shared<HandOverQueue>();
    auto pump = std::make_unique<HandOverPump>(queue);
    std::vector<std::size_t> ran;
    const std::vector<std::unique_ptr<Worker>> workers = QueueNumbered(*queue, kWaiters, ran);
    pump.reset();
    for (std::size_t number = 0; number < kWaiters; ++number) {
        EXPECT_TRUE(PollUntil([&] { return workers[number]->Done(); })) << number;
        EXPECT_FALSE(workers[number]->Result()) << number;
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty());
}

}  // namespace
