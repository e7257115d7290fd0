// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char **environ;

namespace {

using namespace std::chrono_literals;

// The exit status of a child that could not start its program, as a shell's.
constexpr int kExecFailed = 127;
// How long a child may take to end on SIGTERM when its object goes.
constexpr auto kStopGrace = 5s;

// The test's environment with the launch's changes.
std::vector<std::string> Environment(const std::map<std::string, std::string> &changes)
{
    // Entries without '=' are dropped; when a name occurs twice the later entry wins, and the map
    // hands the variables back sorted by name.
    std::map<std::string, std::string> variables;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto &[name, value] : changes) {
        // An empty value removes the variable, so none can be set to the empty string: {"HOME":
        // ""} drops HOME, {"DISPLAY": ":99"} sets DISPLAY.
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> texts;
    for (const auto &[name, value] : variables)
        texts.push_back(name + "=" + value);
    return texts;
}

// The pointers point into the strings' own buffers, so `texts` must outlive them and stay
// unchanged; the trailing null ends the list as exec requires.
std::vector<char *> Pointers(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Output descriptors of a child: -1 keeps the test's own.
struct Outputs {
    int out = -1;
    int err = -1;
};

// Starts a child that ends with the test: the kernel sends it SIGTERM when
// the test's main thread goes, even when the test process dies without
// running its destructors (a crash, a time-out kill).
pid_t Spawn(const std::vector<std::string> &argv, const Launch &launch, Outputs outputs)
{
    // Everything the child needs is made before the fork: between fork and
    // exec the child only makes system calls.
    std::vector<std::string> words = argv;
    std::vector<std::string> variables = Environment(launch.environment);
    std::vector<char *> args = Pointers(words);
    std::vector<char *> envp = Pointers(variables);
    // An empty folder or file name means no chdir or no redirection; the pointers stay valid in
    // the child, whose memory is a copy of the parent's.
    const char *workDir = launch.workDir.empty() ? nullptr : launch.workDir.c_str();
    const char *errorFile = launch.errorFile.empty() ? nullptr : launch.errorFile.c_str();
    // Taken before the fork: should the test die before prctl takes effect, the child's parent
    // changes and getppid() no longer matches, so the child exits instead of outliving the test
    // unsignalled.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid != 0)
        return pid;
    // Every failed step in the child exits with 127, so the parent sees the same status as for a
    // program that could not be run.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
        _exit(kExecFailed);
    if (workDir && chdir(workDir) != 0)
        _exit(kExecFailed);
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0)
        _exit(kExecFailed);
    if (errorFile) {
        // Close-on-exec keeps only the dup2 copy on standard error; the file's own descriptor goes
        // at exec.
        const int errors = open(errorFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (errors < 0 || dup2(errors, STDERR_FILENO) < 0)
            _exit(kExecFailed);
    }
    // Redirections apply in order, so quiet overrides the error file and the pipes given in
    // outputs override both.
    if (launch.quiet && (dup2(nothing, STDOUT_FILENO) < 0 || dup2(nothing, STDERR_FILENO) < 0))
        _exit(kExecFailed);
    if ((outputs.out >= 0 && dup2(outputs.out, STDOUT_FILENO) < 0)
        || (outputs.err >= 0 && dup2(outputs.err, STDERR_FILENO) < 0))
        _exit(kExecFailed);
    // The one descriptor handed down keeps its number and loses close-on-exec.
    if (launch.keepFd >= 0 && fcntl(launch.keepFd, F_SETFD, 0) != 0)
        _exit(kExecFailed);
    // Returns only on failure, which ends the child with 127.
    execvpe(args[0], args.data(), envp.data());
    _exit(kExecFailed);
}

int Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string> &argv, const Launch &launch)
    : FPid(Spawn(argv, launch, {}))
{
    // Through syscall(): glibc 2.36 declares pidfd_open without C linkage for C++.
    FPidFd = static_cast<int>(syscall(SYS_pidfd_open, FPid, 0));
    // A throwing constructor runs no destructor, so the child is killed and reaped here before the
    // error goes up.
    if (FPidFd < 0) {
        const int error = errno;
        Kill();
        throw std::runtime_error(std::string("pidfd_open failed: ") + std::strerror(error));
    }
}

ChildProcess::~ChildProcess()
{
    Stop(kStopGrace);
    close(FPidFd);
}

bool ChildProcess::Running()
{
    // Once reaped, the pid is never waited on again: it may belong to another process by then.
    if (FStatus)
        return false;
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid)
        FStatus = status;
    return !FStatus;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds limit)
{
    // The child's pidfd turns readable when it ends.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Each pass reaps the child if it has ended; poll only sleeps until the pidfd turns readable
    // or the time left runs out, and an interrupted poll just loops. A zero limit gives one look.
    while (Running()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            break;
        pollfd ended{FPidFd, POLLIN, 0};
        if (poll(&ended, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
    }
    return FStatus;
}

int ChildProcess::Kill()
{
    if (!FStatus) {
        // A child that has ended but is not yet reaped takes no harm from SIGKILL, and the
        // blocking reap then returns its real status.
        kill(FPid, SIGKILL);
        FStatus = Reap(FPid);
    }
    return *FStatus;
}

int ChildProcess::Stop(std::chrono::milliseconds grace)
{
    if (Running()) {
        kill(FPid, SIGTERM);
        if (!WaitForExit(grace))
            Kill();
    }
    return *FStatus;
}

bool ChildProcess::WaitsForEvents() const
{
    // The first field of /proc/<pid>/syscall is the number of the system call
    // the thread is blocked in.
    std::ifstream in("/proc/" + std::to_string(FPid) + "/syscall");
    long number = -1;
    // An ended child, an unreadable file or a first field that is not a number gives false.
    if (!(in >> number))
        return false;
#ifdef SYS_poll
    // SYS_poll is not defined on every architecture, so it is compared only where it is.
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}

ReportingChild StartReporting(const std::function<std::vector<std::string>(int fd)> &argvFor,
                              Launch launch, std::chrono::milliseconds limit)
{
    std::array<int, 2> pipe{};
    if (pipe2(pipe.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The write end's number goes on the command line, and keepFd keeps it open across exec; the
    // read end closes at exec.
    const std::vector<std::string> argv = argvFor(pipe[1]);
    ReportingChild child;
    try {
        launch.keepFd = pipe[1];
        child.process = std::make_unique<ChildProcess>(argv, launch);
    } catch (...) {
        close(pipe[0]);
        close(pipe[1]);
        throw;
    }
    // With the parent's copy of the write end closed, the read end reports end of file once the
    // child closes its copy or exits.
    close(pipe[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{pipe[0], POLLIN, 0};
        // A time-out, a failed or interrupted poll, an end of file or a read error all end the
        // wait.
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(pipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(pipe[0]);
    // On throwing, `child` goes out of scope and its ChildProcess ends the started child.
    if (text.find('\n') == std::string::npos)
        throw std::runtime_error(CommandLine(argv) + " did not report");
    // Only the first line is kept; bytes after its line feed in the same read are dropped.
    child.line = text.substr(0, text.find('\n'));
    return child;
}

bool CommandResult::Succeeded() const
{
    // False for a command killed at the limit, ended by a signal, or exiting non-zero.
    return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CommandResult RunCommand(const std::vector<std::string> &argv, const Launch &launch,
                         std::chrono::milliseconds limit)
{
    std::array<int, 2> out{}, err{};
    if (pipe2(out.data(), O_CLOEXEC) != 0 || pipe2(err.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    CommandResult result;
    pid_t pid = -1;
    try {
        pid = Spawn(argv, launch, {out[1], err[1]});
    } catch (...) {
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        throw;
    }
    // Without closing the parent's write ends, the read ends would never report end of file.
    close(out[1]);
    close(err[1]);

    // Read both outputs until both are closed or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    std::array<std::string *, 2> sinks = {&result.output, &result.errors};
    int openPipes = 2;
    bool timedOut = false;
    // Both pipes are read in the same loop, so a child filling one is not left blocked while the
    // other is waited on.
    while (openPipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms) {
            timedOut = true;
            break;
        }
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (size_t i = 0; i < fds.size(); ++i) {
            // A finished pipe's entry has fd -1, which poll skips and leaves with no events.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    close(out[0]);
    close(err[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    // Without a time-out this waits for the child to end, which may come after it has closed its
    // outputs.
    result.status = Reap(pid);
    result.finished = !timedOut;
    return result;
}

std::string CommandLine(const std::vector<std::string> &argv)
{
    std::string line;
    for (const std::string &word : argv)
        line += (line.empty() ? "" : " ") + word;
    return line;
}
