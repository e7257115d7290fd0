// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Notes the fsync() and rename() calls on one folder and the files in it, in
// the order they come, so that a test can see how a write makes its file
// durable. A test program that links this file has its own fsync() and
// rename(): they pass every call on to the system and, while a SyncLog lives,
// note the calls within its folder first, from any thread. One log at a time.
class SyncLog {
public:
    // What the fsync() of a regular file in the folder does while the log lives.
    enum class FileSync {
        kReal,  // syncs as always
        kFail,  // fails with EIO and syncs nothing
    };

    enum class Kind { kFileSync, kFolderSync, kRename };

    struct Call {
        Kind kind;
        std::string path;    // the synced file or folder, or the file renamed
        std::string target;  // the new name of the file renamed; else empty
        std::string bytes;   // the synced file's bytes at that moment; else empty

        bool operator==(const Call &) const = default;
    };

    // Starts noting the calls on folder, which may be made only later (its
    // parent's path must then hold no link). Paths are noted with every link
    // resolved, as std::filesystem::canonical gives them.
    explicit SyncLog(const std::string &folder, FileSync fileSync = FileSync::kReal);
    // Stops noting.
    ~SyncLog();
    SyncLog(const SyncLog &) = delete;
    SyncLog &operator=(const SyncLog &) = delete;

    // The calls noted so far, the first first.
    std::vector<Call> Calls() const;
};

// For the messages of failed checks.
std::ostream &operator<<(std::ostream &out, SyncLog::Kind kind);
std::ostream &operator<<(std::ostream &out, const SyncLog::Call &call);
