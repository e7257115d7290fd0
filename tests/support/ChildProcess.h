// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What a child process gets besides its arguments: its folder and the
// environment variables changed from the test's own (an empty value removes
// the variable).
struct Launch {
    std::string workDir;
    std::map<std::string, std::string> environment;
    // One descriptor of the test handed down to the child under its own number
    // (Xvfb's -displayfd); -1 for none.
    int keepFd = -1;
    // Standard output and error go nowhere (the chatter of the desktop's
    // programs); otherwise they are the test's own.
    bool quiet = false;
    // When named, standard error goes to this file, made afresh (quiet wins).
    std::string errorFile{};
};

// A program started for the length of a test (argv[0] is looked up in PATH
// unless it names a path). The object ends it when it goes: SIGTERM, a bounded
// wait, then SIGKILL, and always reaps it, so no process or zombie is left
// behind even when an assertion fails. Should the test process itself die,
// the kernel sends the child SIGTERM.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string> &argv, const Launch &launch);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t Pid() const { return FPid; }
    // True while the child has not ended.
    bool Running();
    // The wait status once the child has ended within the time, else nullopt.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    // Kills the child with SIGKILL (unless it has ended) and returns its wait status.
    int Kill();
    // Asks the child to end, waits up to `grace`, then kills it; returns its wait status.
    int Stop(std::chrono::milliseconds grace);
    // True when the child's main thread sleeps in poll: it waits in its event loop.
    bool WaitsForEvents() const;

private:
    pid_t FPid = -1;
    int FPidFd = -1;  // readable once the child has ended
    std::optional<int> FStatus;
};

// A child that reports one line on a descriptor named on its command line
// (Xvfb's display number, dbus-daemon's address), and that line without its
// line feed.
struct ReportingChild {
    std::unique_ptr<ChildProcess> process;
    std::string line;
};

// Starts argvFor(fd), with fd the write end of a pipe handed down to the child,
// and reads the child's first line from it; throws std::runtime_error when no
// line comes within `limit`. launch.keepFd is set here.
ReportingChild StartReporting(const std::function<std::vector<std::string>(int fd)> &argvFor,
                              Launch launch, std::chrono::milliseconds limit);

// The result of a short command run to its end.
struct CommandResult {
    bool finished = false;  // false: killed at the time limit
    int status = -1;        // wait status
    std::string output;     // standard output
    std::string errors;     // standard error

    bool Succeeded() const;
};

// Runs a command to its end, with its output captured; a command still running
// at `limit` is killed.
CommandResult RunCommand(const std::vector<std::string> &argv, const Launch &launch,
                         std::chrono::milliseconds limit);

// A command line as text, for failure messages.
std::string CommandLine(const std::vector<std::string> &argv);
