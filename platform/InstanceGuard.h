// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// One running copy per user: an exclusive, non-blocking flock on a file named
// after the guard, in the user's own runtime folder (RuntimeFolder.h), held
// until the object goes; the program keeps its guard for the life of the
// process. The kernel drops the lock however the process ends, and the
// descriptor is not passed on to programs the process starts. Beside the
// lock lies the socket on which the holder takes requests of later starts
// (InstanceCall.h).
class InstanceGuard {
public:
    // What Acquire found.
    enum class Outcome {
        kAcquired,  // this object holds the guard
        kTaken,     // another holder has it: another copy runs
        kRefused,   // the folder or the lock file cannot be used (Problem says why)
    };

    explicit InstanceGuard(std::string name = "MYPROGRAM_CHECKEXIST");
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // Takes the guard at once, without waiting. Another guard object of the
    // same name conflicts even in this process. The lock file must be a
    // regular file of this user: a symbolic link at its name is not
    // followed, and a file of another user (one left by a run as root, say)
    // is not used; either is refused.
    Outcome Acquire();
    // True while this object holds the guard.
    bool Held() const { return FFd >= 0; }
    const std::string &Name() const { return FName; }
    // Why the last Acquire refused, in words for the user (Russian); empty
    // unless it did.
    const std::string &Problem() const { return FProblem; }

    // "<runtime folder>/<name>.lock", the folder as runtimefolder::Path
    // names it.
    static std::string LockPath(const std::string &name);
    // The same folder and name ending in ".sock".
    static std::string SocketPath(const std::string &name);

private:
    Outcome Refuse(std::string problem);

    std::string FName;
    int FFd = -1;
    std::string FProblem;
};
