// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/ChildProcessRun.h"

#include "tests/support/EventWait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process's address space now, in bytes.
rlim_t AddressSpaceSize()
{
    // statm's first field is the total program size in pages, so multiplying by the page size
    // gives bytes; if the read fails, pages stays 0 and the size comes out 0.
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Runs only in the forked child, with the address space capped at its current size plus
// memoryHeadroom so an allocation past that fails inside work. A failed setrlimit exits 2 and an
// exception exits 1; the parent takes any nonzero status as no answer.
[[noreturn]] void AnswerAndExit(int fd, const std::function<std::string()> &work, size_t memoryHeadroom)
{
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = AddressSpaceSize() + memoryHeadroom;
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(2);
    std::string answer;
    try {
        answer = work();
    } catch (...) {
        _exit(1);
    }
    // write may take only part of the answer, so the loop drops what each call took and retries on
    // EINTR until all of it is in the pipe.
    std::string_view rest = answer;
    while (!rest.empty()) {
        const ssize_t n = write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            _exit(1);
        rest.remove_prefix(static_cast<size_t>(n));
    }
    _exit(0);  // no exit handlers: they belong to the test program
}

// Reads until the child closes its end; false when the deadline passes first.
bool ReadAnswer(int fd, std::string &answer)
{
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0 means the child closed its end after a full answer; a read error gives false.
        if (n <= 0)
            return n == 0;
        answer.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::optional<std::string> RunInChildProcess(const std::function<std::string()> &work, size_t memoryHeadroom)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of any program exec'd later.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        AnswerAndExit(fds[1], work, memoryHeadroom);
    }
    // The parent must drop its copy of the write end, or the read would never see end of file and
    // would wait out the whole deadline.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return std::nullopt;
    }

    std::string answer;
    const bool answered = ReadAnswer(fds[0], answer);
    close(fds[0]);
    // The kill comes before waitpid so a child still running past the deadline cannot block the
    // wait; waitpid then reaps it either way, leaving no zombie.
    if (!answered)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answered || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}
