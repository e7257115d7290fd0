// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// One running copy per user: an exclusive, non-blocking flock on a file named
// after the guard, in $XDG_RUNTIME_DIR (else a per-user file in the temp
// folder), held until the object goes; the program keeps its guard for the
// life of the process. The kernel drops the lock however the process ends, and
// the descriptor is not passed on to programs the process starts. Beside the
// lock lies the socket on which the holder takes requests of later starts
// (InstanceCall.h).
class InstanceGuard {
public:
    explicit InstanceGuard(std::string name = "MYPROGRAM_CHECKEXIST");
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // True when this object now holds the guard (at once, without waiting);
    // false when another holder has it or the lock file cannot be opened.
    // Another guard object of the same name conflicts even in this process.
    bool Acquire();
    // True while this object holds the guard.
    bool Held() const { return FFd >= 0; }
    const std::string &Name() const { return FName; }

    // "$XDG_RUNTIME_DIR/<name>.lock" when that is a writable folder, else
    // "<temp folder>/<name>-<uid>.lock".
    static std::string LockPath(const std::string &name);
    // The same folder and name ending in ".sock".
    static std::string SocketPath(const std::string &name);

private:
    // The runtime or temp folder's file of the name, ending in `suffix`.
    static std::string RuntimeFile(const std::string &name, const std::string &suffix);

    std::string FName;
    int FFd = -1;
};
