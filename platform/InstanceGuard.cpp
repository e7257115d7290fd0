// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceGuard.h"

#include "platform/RuntimeFolder.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kLockSuffix[] = ".lock";
constexpr char kSocketSuffix[] = ".sock";
constexpr mode_t kLockMode = 0600;

}  // namespace

InstanceGuard::InstanceGuard(std::string name) : FName(std::move(name)) {}

InstanceGuard::~InstanceGuard()
{
    if (FFd >= 0)
        close(FFd);  // closing the only descriptor of the lock releases it
}

std::string InstanceGuard::LockPath(const std::string &name)
{
    return runtimefolder::Path() + "/" + name + kLockSuffix;
}

std::string InstanceGuard::SocketPath(const std::string &name)
{
    return runtimefolder::Path() + "/" + name + kSocketSuffix;
}

// Stores the message and yields kRefused, so each failure path can end with one return.
InstanceGuard::Outcome InstanceGuard::Refuse(std::string problem)
{
    FProblem = std::move(problem);
    return Outcome::kRefused;
}

InstanceGuard::Outcome InstanceGuard::Acquire()
{
    // A second Acquire on a guard that already holds the lock answers kAcquired without opening
    // anything again.
    if (FFd >= 0)
        return Outcome::kAcquired;
    FProblem.clear();

    const runtimefolder::Opened folder = runtimefolder::Open();
    if (folder.fd < 0)
        return Refuse(folder.problem);
    // Read-only is enough for flock; the file is opened inside the folder
    // just checked, its name never followed, and a FIFO there cannot block.
    const std::string file = FName + kLockSuffix;
    const std::string path = folder.path + "/" + file;
    const int fd =
        openat(folder.fd, file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
               kLockMode);
    // errno is saved before close(folder.fd), which may overwrite it, so the message names the
    // open's own error.
    const int openError = errno;
    close(folder.fd);
    if (fd < 0)
        return Refuse("не удалось открыть файл блокировки «" + path + "»: " + SystemErrorText(openError));

    struct stat st;
    const bool stated = fstat(fd, &st) == 0;
    // Creation with O_CREAT does not fail on an existing file of another user, so its owner and
    // type are checked here; either mismatch refuses rather than locking a file this user does not
    // own.
    if (!stated || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return Refuse("файл блокировки «" + path + "» " +
                      (stated && S_ISREG(st.st_mode) ? "принадлежит другому пользователю" : "— не обычный файл"));
    }

    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int lockError = errno;
        close(fd);
        // Another process holds the lock: kTaken, with FProblem left empty by the clear above.
        if (lockError == EWOULDBLOCK)
            return Outcome::kTaken;
        return Refuse("не удалось заблокировать файл «" + path + "»: " + SystemErrorText(lockError));
    }
    // The descriptor stays open for the guard's lifetime, so the lock lasts until the destructor
    // closes it.
    FFd = fd;
    return Outcome::kAcquired;
}
