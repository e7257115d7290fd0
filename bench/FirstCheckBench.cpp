// SPDX-License-Identifier: GPL-3.0-or-later
// Time for many mailboxes to finish their first check against a real POP3
// server: one MailThread per mailbox, made one after the other as the window
// makes them at start, their hand-overs run by this thread's event loop.
//
//   bench_first_check PORT MAILBOXES-FILE [runs]     (default 5 runs)
//
// MAILBOXES-FILE holds one mailbox a line: "user password letter". Each run
// makes all the threads, runs the event loop until every thread has handed
// over the state of its first check, then stops them. It prints, per run, the
// time from the first thread's construction to the last first result, and the
// median and slowest single mailbox, and this process's CPU time over the
// run (threads, checks and hand-overs); then the median over the runs.
//
// The sink only counts: the window's table and totals are not part of this.
#include "check/HandOver.h"
#include "check/MailThreadSink.h"
#include "check/UnitMailThread.h"
#include "mail/MailInfo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 5;
constexpr int32_t kHourMs = 3600000;   // no second check within a run
constexpr int kGiveUpMs = 300000;      // a run that takes longer has failed

struct Mailbox {
    std::string user;
    std::string password;
    std::string letter;
};

std::vector<Mailbox> ReadMailboxes(const char *path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    std::vector<Mailbox> boxes;
    Mailbox box;
    while (in >> box.user >> box.password >> box.letter)
        boxes.push_back(box);
    if (boxes.empty())
        throw std::runtime_error(std::string("no mailbox in ") + path);
    return boxes;
}

double Milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Notes when each thread hands over its first state, and ends the loop once all have.
class FirstResults final : public MailThreadSink {
public:
    FirstResults(size_t expected, QEventLoop &loop) : FExpected(expected), FLoop(&loop) {}

    void SetThreadState(uint32_t threadId, CheckState state) override
    {
        if (FArrived.count(threadId))
            return;
        FArrived[threadId] = Clock::now();
        if (state != CheckState::kChecked)
            ++FNotChecked;
        if (FArrived.size() == FExpected)
            FLoop->quit();
    }
    void SyncRow(int32_t, const std::string &, int32_t, int32_t, const std::string &) override {}
    void UpdateTotals() override {}

    bool AllArrived() const { return FArrived.size() == FExpected; }
    int NotChecked() const { return FNotChecked; }
    std::vector<Clock::time_point> Times() const
    {
        std::vector<Clock::time_point> times;
        for (const auto &[id, time] : FArrived)
            times.push_back(time);
        return times;
    }

private:
    const size_t FExpected;
    QEventLoop *const FLoop;
    std::map<uint32_t, Clock::time_point> FArrived;
    int FNotChecked = 0;
};

double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

struct RunResult {
    double allMs = 0;
    double cpuMs = 0;
    double medianMs = 0;
    double slowestMs = 0;
};

RunResult RunOnce(int32_t port, const std::vector<Mailbox> &boxes)
{
    QEventLoop loop;
    FirstResults sink(boxes.size(), loop);
    auto queue = std::make_shared<HandOverQueue>();
    HandOverPump pump(queue);
    QTimer::singleShot(kGiveUpMs, &loop, &QEventLoop::quit);

    std::vector<MailThread *> threads;
    const double cpuStart = ProcessCpuMs();
    const Clock::time_point start = Clock::now();
    int32_t row = 1;
    for (const Mailbox &box : boxes) {
        mailInfo info;
        info.user = box.user;
        info.password = box.password;
        info.namemail = box.user;
        info.host = "127.0.0.1";
        info.port = port;
        info.letter = box.letter;
        info.interval = kHourMs;
        info.timeout = kMailTimeoutMs;
        threads.push_back(new MailThread(row++, info, sink, queue));
    }
    loop.exec();
    const Clock::time_point end = Clock::now();
    const double cpuEnd = ProcessCpuMs();

    std::map<int32_t, int> codes;
    for (MailThread *thread : threads) {
        ++codes[thread->LastCode()];
        thread->Stop();
    }
    if (!sink.AllArrived())
        throw std::runtime_error("not every mailbox reported within the time limit");
    if (sink.NotChecked() > 0) {
        std::string counts;
        for (const auto &[code, count] : codes)
            counts += " " + std::to_string(count) + " x code " + std::to_string(code) + ";";
        throw std::runtime_error(std::to_string(sink.NotChecked())
                                 + " mailboxes failed or found new letters; last codes:" + counts);
    }

    std::vector<double> each;
    for (Clock::time_point time : sink.Times())
        each.push_back(Milliseconds(time - start));
    RunResult result;
    result.allMs = Milliseconds(end - start);
    result.cpuMs = cpuEnd - cpuStart;
    result.medianMs = Median(each);
    result.slowestMs = *std::max_element(each.begin(), each.end());
    return result;
}

void WaitForThreadsToEnd()
{
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
    while (MailThread::LiveCount() > 0 && Clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_first_check PORT MAILBOXES-FILE [runs]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    try {
        const auto port = static_cast<int32_t>(std::stoi(argv[1]));
        const std::vector<Mailbox> boxes = ReadMailboxes(argv[2]);
        const int runs = argc > 3 ? std::stoi(argv[3]) : kDefaultRuns;

        std::vector<double> all;
        std::printf("%zu mailboxes, first check of each, %d runs\n", boxes.size(), runs);
        std::printf("run   all done ms   median box ms   slowest box ms   our cpu ms\n");
        for (int run = 1; run <= runs; ++run) {
            const RunResult result = RunOnce(port, boxes);
            WaitForThreadsToEnd();
            all.push_back(result.allMs);
            std::printf("%3d   %11.1f   %13.1f   %14.1f   %10.1f\n", run, result.allMs, result.medianMs,
                        result.slowestMs, result.cpuMs);
            std::fflush(stdout);
        }
        std::printf("median over runs: all %zu first checks done in %.1f ms\n", boxes.size(), Median(all));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_first_check: %s\n", error.what());
        return 1;
    }
    return 0;
}
