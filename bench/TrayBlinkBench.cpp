// SPDX-License-Identifier: GPL-3.0-or-later
// What the tray costs on the session bus and in the tray's host over a
// minute: the program on a Wayland desktop (sway, waybar's tray) once with a
// mailbox holding new letters (the picture blinks) and once with every letter
// read (the picture stays), a dbus-monitor capture of the bus meanwhile.
//
//   bench_tray_blink [PROGRAM]
//
// PROGRAM defaults to the program of this build. VELMO_BENCH_SECONDS shortens
// the window (default 60); the figures are scaled to a minute.

#include "bench/DBusCapture.h"
#include "tests/support/EventWait.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMailbox.h"
#include "tests/wayland/TrayLook.h"
#include "tests/wayland/WaylandDesktop.h"
#include "tests/wayland/WaylandProgram.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using dbuscapture::Kind;
using dbuscapture::Message;

constexpr auto kLimit = 90s;
constexpr auto kLookStep = 100ms;
constexpr int kDefaultSeconds = 60;
// The tray's item, as Qt publishes it.
constexpr const char *kItemPath = "/StatusNotifierItem";

struct Scene {
    const char *name;
    const char *letter;  // the mailbox's newest read letter: "0" leaves three new ones
};

// utime + stime of a process, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which ends with the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stol(field);
        if (index == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

// The run time of each of the process's threads in nanoseconds
// (/proc/PID/task/TID/schedstat, first field): finer than the clock ticks.
std::map<std::string, long long> ThreadRunNanoseconds(pid_t pid)
{
    std::map<std::string, long long> threads;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        long long run = 0;
        if (in >> run)
            threads[task.path().filename().string()] = run;
    }
    return threads;
}

struct CpuUse {
    long ticks = 0;
    std::map<std::string, long long> threadRunNs;
};

CpuUse CpuNow(pid_t pid) { return {CpuTicks(pid), ThreadRunNanoseconds(pid)}; }

// What was used between two readings: every tick of the process; the run
// time of the threads that lived at both readings (a thread that came or went
// between them is left out of that column).
struct CpuSpent {
    long ticks = 0;
    long long runNs = 0;
};

CpuSpent Spent(const CpuUse &before, const CpuUse &after)
{
    CpuSpent spent{after.ticks - before.ticks, 0};
    for (const auto &[thread, run] : after.threadRunNs) {
        const auto earlier = before.threadRunNs.find(thread);
        if (earlier != before.threadRunNs.end())
            spent.runNs += run - earlier->second;
    }
    return spent;
}

// What a message is, for the table: signals and calls by their member (Get
// with its property), returns by the call they answer.
std::string Label(const Message &message, const std::map<std::pair<std::string, uint32_t>, std::string> &calls)
{
    switch (message.kind) {
    case Kind::Signal: return "signal " + message.member;
    case Kind::Call: return "call " + message.member + (message.property.empty() ? "" : " " + message.property);
    case Kind::Return:
    case Kind::Error: {
        const auto call = calls.find({message.destination, message.replySerial});
        return std::string(message.kind == Kind::Return ? "reply" : "error") + " to "
            + (call == calls.end() ? "?" : call->second.substr(call->second.find(' ') + 1));
    }
    default: return "other";
    }
}

struct Tally {
    long count = 0;
    size_t bytes = 0;
};

void Report(const Scene &scene, const std::vector<Message> &messages, double from, double to,
            const std::map<std::string, CpuSpent> &used, double seconds)
{
    // The item's connection: the sender of its signals.
    std::string item;
    for (const Message &message : messages) {
        if (message.kind == Kind::Signal && message.path == kItemPath) {
            item = message.sender;
            break;
        }
    }
    std::map<std::pair<std::string, uint32_t>, std::string> calls;
    std::map<std::string, Tally> tallies;
    Tally itemTotal, busTotal;
    for (const Message &message : messages) {
        if (message.kind == Kind::Call)
            calls[{message.sender, message.serial}] = "call " + message.member
                + (message.property.empty() ? "" : " " + message.property);
        if (message.time < from || message.time > to)
            continue;
        busTotal.count++;
        busTotal.bytes += message.bytes;
        if (item.empty() || (message.sender != item && message.destination != item))
            continue;
        Tally &tally = tallies[Label(message, calls)];
        tally.count++;
        tally.bytes += message.bytes;
        itemTotal.count++;
        itemTotal.bytes += message.bytes;
    }
    const double perMinute = 60.0 / seconds;
    std::printf("\n%s, %.0f s measured, figures per minute\n", scene.name, seconds);
    std::printf("%-40s %10s %14s\n", "messages to and from the tray item", "count", "bytes");
    for (const auto &[label, tally] : tallies)
        std::printf("%-40s %10.0f %14.0f\n", label.c_str(), tally.count * perMinute, tally.bytes * perMinute);
    std::printf("%-40s %10.0f %14.0f\n", "all of the tray item", itemTotal.count * perMinute,
                itemTotal.bytes * perMinute);
    std::printf("%-40s %10.0f %14.0f\n", "all on the bus", busTotal.count * perMinute, busTotal.bytes * perMinute);
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::printf("%-40s %10s %14s %14s\n", "CPU", "% of a core", "tick ms/min", "run ms/min");
    for (const auto &[name, cpu] : used)
        std::printf("%-40s %10.3f %14.0f %14.1f\n", name.c_str(), 100.0 * cpu.runNs / 1e9 / seconds,
                    cpu.ticks * tick * 1000 * perMinute, cpu.runNs / 1e6 * perMinute);
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Run(const Scene &scene, const std::string &program, int seconds)
{
    ScriptedPop3Server server(
        Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 c3", "+OK 2 c2", "+OK 1 c1", "+OK bye"}));
    TempDir work;
    mailInfo info = TestMailbox(server.Port());
    info.letter = scene.letter;
    std::filesystem::create_directories(work.File("velmo/Box"));
    work.Write("velmo/Box/options.velmo", OptionsFileText(info));

    WaylandDesktop desktop(kLimit);
    TempDir captureFolder;
    desktop.GiveToUser(captureFolder.Path());
    const std::string capture = captureFolder.File("bus.pcap");
    ChildProcess monitor(desktop.AsUser({"sh", "-c", "exec dbus-monitor --address \"$0\" --pcap > \"$1\"",
                                         desktop.BusAddress(), capture}),
                         Launch{captureFolder.Path(), {}, -1, false});
    WaylandProgram velmo(desktop, program, work);
    // Measured once the bar shows the picture: the item is registered and fetched.
    const bool shown = PollEvery(kLookStep, [&] {
        const QImage screen = desktop.Screenshot(captureFolder.File("screen.png"));
        return traylook::FindLetterBox(screen, QRect(0, 0, screen.width(), WaylandDesktop::BarHeight())).has_value();
    }, kLimit);
    if (!shown)
        throw std::runtime_error("the bar shows no tray picture");
    const std::map<std::string, pid_t> processes = {
        {"waybar (the host)", desktop.BarPid()}, {"sway (the compositor)", desktop.CompositorPid()},
        {"velmo", velmo.Pid()}};
    std::map<std::string, CpuUse> before;
    for (const auto &[name, pid] : processes)
        before[name] = CpuNow(pid);
    const double from = Now();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double to = Now();
    std::map<std::string, CpuSpent> used;
    for (const auto &[name, pid] : processes)
        used[name] = Spent(before[name], CpuNow(pid));
    monitor.Stop(5s);
    Report(scene, dbuscapture::ReadCapture(capture), from, to, used, measured);
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string program = argc > 1 ? argv[1] : VELMO_PROGRAM;
    const char *override = std::getenv("VELMO_BENCH_SECONDS");
    const int seconds = override ? std::atoi(override) : kDefaultSeconds;
    if (seconds <= 0) {
        std::cerr << "VELMO_BENCH_SECONDS must be a whole number of seconds above 0\n";
        return 2;
    }
    std::cout << "program: " << program << std::endl;
    try {
        for (const Scene &scene : {Scene{"blinking: one mailbox with three new letters", "0"},
                                   Scene{"idle: one mailbox, every letter read", "c3"}})
            Run(scene, program, seconds);
    } catch (const std::exception &error) {
        std::cerr << "bench_tray_blink: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
