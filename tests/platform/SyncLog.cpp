// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/SyncLog.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace {

namespace sfs = std::filesystem;

// The state of the one log, shared with fsync() and rename() below on any thread.
std::mutex gLock;
bool gArmed = false;                                      // under gLock
sfs::path gFolder;                                        // under gLock
SyncLog::FileSync gFileSync = SyncLog::FileSync::kReal;  // under gLock
std::vector<SyncLog::Call> gCalls;                        // under gLock

// The C library's definition of a function that this file replaces.
template <typename Function>
Function Next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

std::string DescriptorLink(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The bytes of an open file, read through a descriptor of its own, since fd
// may be open for writing only.
std::string BytesOf(int fd)
{
    std::ifstream in(DescriptorLink(fd), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Under gLock. The folder itself or a name in it.
bool InFolder(const sfs::path &path)
{
    return path == gFolder || path.parent_path() == gFolder;
}

// Under gLock. Notes an fsync() of fd when fd is the log's folder or a regular
// file in it; true when that call is to fail.
bool NoteSync(int fd)
{
    std::error_code error;
    const sfs::path path = sfs::read_symlink(DescriptorLink(fd), error);
    struct stat st {};
    if (error || !InFolder(path) || fstat(fd, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        gCalls.push_back({SyncLog::Kind::kFolderSync, path.string(), {}, {}});
        return false;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    gCalls.push_back({SyncLog::Kind::kFileSync, path.string(), {}, BytesOf(fd)});
    return gFileSync == SyncLog::FileSync::kFail;
}

// Under gLock. Notes a rename() that takes a name from or to the log's folder.
void NoteRename(const char *from, const char *to)
{
    std::error_code error;
    const sfs::path source = sfs::weakly_canonical(from, error);
    const sfs::path target = sfs::weakly_canonical(to, error);
    if (InFolder(source) || InFolder(target))
        gCalls.push_back({SyncLog::Kind::kRename, source.string(), target.string(), {}});
}

// Line ends shown as "\r" and "\n", so that a message keeps to its line.
std::string Shown(const std::string &bytes)
{
    std::string shown;
    for (const char c : bytes)
        shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return shown;
}

}  // namespace

SyncLog::SyncLog(const std::string &folder, FileSync fileSync)
{
    const sfs::path canonical = sfs::weakly_canonical(folder);
    std::lock_guard lock(gLock);
    if (gArmed)
        throw std::logic_error("SyncLog: one log at a time");
    gArmed = true;
    gFolder = canonical;
    gFileSync = fileSync;
    gCalls.clear();
}

SyncLog::~SyncLog()
{
    std::lock_guard lock(gLock);
    gArmed = false;
}

std::vector<SyncLog::Call> SyncLog::Calls() const
{
    std::lock_guard lock(gLock);
    return gCalls;
}

std::ostream &operator<<(std::ostream &out, SyncLog::Kind kind)
{
    switch (kind) {
    case SyncLog::Kind::kFileSync:
        return out << "file sync";
    case SyncLog::Kind::kFolderSync:
        return out << "folder sync";
    case SyncLog::Kind::kRename:
        return out << "rename";
    }
    return out;
}

std::ostream &operator<<(std::ostream &out, const SyncLog::Call &call)
{
    out << call.kind << " " << call.path;
    if (call.kind == SyncLog::Kind::kRename)
        out << " -> " << call.target;
    if (call.kind == SyncLog::Kind::kFileSync)
        out << " holding \"" << Shown(call.bytes) << "\"";
    return out;
}

// Take the place of the C library's fsync() and rename() for the whole test
// program, the settings files' writes included.
extern "C" int fsync(int fd)
{
    static const auto next = Next<int (*)(int)>("fsync");
    {
        std::lock_guard lock(gLock);
        if (gArmed && NoteSync(fd)) {
            errno = EIO;
            return -1;
        }
    }
    return next(fd);
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto next = Next<int (*)(const char *, const char *)>("rename");
    {
        std::lock_guard lock(gLock);
        if (gArmed)
            NoteRename(from, to);
    }
    return next(from, to);
}
