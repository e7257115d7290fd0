/*
 * Starts a test program with posix_spawn in a chosen working directory, with the parent's
 * environment overlaid by the given variables, and keeps its wait status in FStatus. Running reaps
 * the child without blocking, WaitForExit polls Running until a time limit, and Kill sends SIGKILL
 * and then blocks until the child is reaped. Once FStatus is set, every method returns at once, so
 * the pid is never waited on twice. The destructor kills any child that has not been reaped yet.
 * WaitsForEvents reads /proc to tell whether the child sleeps in poll.
 */
#include "tests/app/ChildProcess.h"

#include "tests/support/EventWait.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

extern char **environ;

ChildProcess::ChildProcess(const std::string &program, const std::string &workDir,
                           const std::map<std::string, std::string> &environment,
                           const std::vector<std::string> &arguments)
{
    // The inherited environment goes into a map so that a name given in `environment` replaces its
    // inherited value instead of appearing twice. Entries without '=' are dropped.
    std::map<std::string, std::string> variables;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto &[name, value] : environment)
        variables[name] = value;
    std::vector<std::string> texts;
    for (const auto &[name, value] : variables)
        texts.push_back(name + "=" + value);
    // These pointers point into the strings of `texts`. They stay valid because `texts` is not
    // changed again before posix_spawn reads them.
    std::vector<char *> envp;
    for (std::string &text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    // posix_spawn returns the error number instead of setting errno, which is why strerror takes
    // `error`.
    const int error = posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
}

ChildProcess::~ChildProcess()
{
    if (!FStatus)
        Kill();
}

bool ChildProcess::Running()
{
    if (FStatus)
        return false;
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs. Only a result equal to FPid
    // records a status.
    const pid_t result = waitpid(FPid, &status, WNOHANG);
    if (result == FPid)
        FStatus = status;
    return !FStatus;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds limit)
{
    PollUntil([this] { return !Running(); }, limit);
    return FStatus;
}

int ChildProcess::Kill()
{
    if (!FStatus) {
        kill(FPid, SIGKILL);
        int status = 0;
        // The wait is retried when a signal interrupts it, so the killed child is always reaped
        // and FStatus filled.
        while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
        FStatus = status;
    }
    return *FStatus;
}

bool ChildProcess::WaitsForEvents() const
{
    // The first field of /proc/<pid>/syscall is the number of the system call
    // the thread is blocked in.
    std::ifstream in("/proc/" + std::to_string(FPid) + "/syscall");
    long number = -1;
    // When the file cannot be read (the process is gone) or its first field is not a number, the
    // child does not count as waiting.
    if (!(in >> number))
        return false;
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}
