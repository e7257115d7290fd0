// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/dovecot/RunProgram.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so the child inherits this process's environment, PATH included.
extern char **environ;

namespace {

std::runtime_error Failure(const std::string &program, const std::string &what)
{
    return std::runtime_error(program + ": " + what);
}

std::string ReadAll(int fd)
{
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; 0 (end of file, once every write end is
        // closed) or any other error returns what was read so far.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return output;
        output.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

std::string RunProgram(const std::vector<std::string> &args)
{
    // posix_spawnp takes char * arguments, so writable copies supply data() pointers, and argv
    // ends with the nullptr the call requires.
    std::vector<std::string> copies = args;
    std::vector<char *> argv;
    for (std::string &arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives it a copy on its
    // standard output, which does not carry close-on-exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw Failure(args.front(), std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        throw Failure(args.front(), std::string("cannot start: ") + std::strerror(spawned));
    }

    std::string output = ReadAll(pipeFds[0]);
    ::close(pipeFds[0]);
    int status = 0;
    // A waitpid interrupted by a signal is retried until it reaps the child.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        throw Failure(args.front(), "ended by signal " + std::to_string(WTERMSIG(status)));
    if (WEXITSTATUS(status) != 0)
        throw Failure(args.front(), "exit status " + std::to_string(WEXITSTATUS(status)));
    return output;
}
