// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if !defined(RENAME_NOREPLACE)
#include <linux/fs.h>
#include <sys/syscall.h>
#endif

namespace fs {

namespace {

thread_local uint32_t lastError = winerr::kSuccess;

// Every folder the program makes holds settings, passwords among them: for
// its owner alone.
constexpr mode_t kFolderMode = 0700;

bool Fail(uint32_t winError)
{
    lastError = winError;
    return false;
}

bool FailFromErrno()
{
    return Fail(WinErrorFromErrno(errno));
}

int RenameNoReplace(const char *from, const char *to)
{
#if defined(RENAME_NOREPLACE)
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
    // A C library without the wrapper: the system call itself.
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#endif
}

uint32_t AttributesOf(const std::string &name, const struct stat &st)
{
    uint32_t attributes = 0;
    if (S_ISLNK(st.st_mode))
        attributes = attr::kSymlink;
    else if (S_ISDIR(st.st_mode))
        attributes = attr::kDirectory;
    else if (S_ISREG(st.st_mode))
        attributes = attr::kArchive;
    else
        attributes = attr::kSystem;  // fifo, socket or device: nothing the program made

    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        attributes |= attr::kReadOnly;
    if (name.size() > 0 && name[0] == '.' && name != "." && name != "..")
        attributes |= attr::kHidden;
    return attributes;
}

}  // namespace

std::vector<FolderEntry> FindEntries(const std::string &folder, uint32_t mask, FolderLink folderLink)
{
    std::vector<FolderEntry> entries;
    const int noFollow = folderLink == FolderLink::kRefuse ? O_NOFOLLOW : 0;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
        FailFromErrno();
        if (fd >= 0)
            close(fd);
        return entries;
    }

    constexpr uint32_t kExcludable = attr::kHidden | attr::kSystem | attr::kVolumeId | attr::kDirectory;
    const int dirFd = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        struct stat st;
        // An entry removed since readdir saw it is simply not listed.
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string name = entry->d_name;
        const uint32_t attributes = AttributesOf(name, st);
        if ((attributes & kExcludable & ~mask) == 0)
            entries.push_back({name, attributes});
    }
    closedir(dir);

    // std::string compares as unsigned bytes.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return entries;
}

std::string GetCurrentDir()
{
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            FailFromErrno();
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

bool FileExists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFolder(const std::string &a, const std::string &b)
{
    struct stat first;
    struct stat second;
    return lstat(a.c_str(), &first) == 0 && S_ISDIR(first.st_mode) && lstat(b.c_str(), &second) == 0
        && S_ISDIR(second.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool CreateDirectory(const std::string &path)
{
    if (mkdir(path.c_str(), kFolderMode) == 0)
        return true;
    // Windows tells a missing parent folder (a path not found) from a missing file.
    return errno == ENOENT ? Fail(winerr::kPathNotFound) : FailFromErrno();
}

bool MoveFile(const std::string &from, const std::string &to)
{
    if (RenameNoReplace(from.c_str(), to.c_str()) == 0)
        return true;
    struct stat st;
    if (errno == ENOENT && lstat(from.c_str(), &st) == 0)
        return Fail(winerr::kPathNotFound);  // the source is there: the destination's folder is not
    return FailFromErrno();
}

bool DeleteFile(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return FailFromErrno();
    // As on Windows: a folder is not a file, and a read-only file stays. The mode
    // bits decide, not access(), which says yes to root for every file.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0))
        return Fail(winerr::kAccessDenied);
    return unlink(path.c_str()) == 0 || FailFromErrno();
}

bool RemoveDir(const std::string &path)
{
    if (rmdir(path.c_str()) == 0)
        return true;
    // POSIX lets rmdir report a folder that is not empty as EEXIST too.
    return errno == EEXIST ? Fail(winerr::kDirNotEmpty) : FailFromErrno();
}

uint32_t GetLastError()
{
    return lastError;
}

uint32_t WinErrorFromErrno(int err)
{
    struct Mapping {
        int err;
        uint32_t winError;
    };
    static constexpr Mapping kTable[] = {
        {0, winerr::kSuccess},
        {ENOENT, winerr::kFileNotFound},
        {ENOTDIR, winerr::kPathNotFound},
        {EMFILE, winerr::kTooManyOpenFiles},
        {ENFILE, winerr::kTooManyOpenFiles},
        {EACCES, winerr::kAccessDenied},
        {EPERM, winerr::kAccessDenied},
        {EISDIR, winerr::kAccessDenied},
        {ENOMEM, winerr::kNotEnoughMemory},
        {EXDEV, winerr::kNotSameDevice},
        {EROFS, winerr::kWriteProtect},
        {EBUSY, winerr::kSharingViolation},
        {ETXTBSY, winerr::kSharingViolation},
        {EINVAL, winerr::kInvalidParameter},
        {ENOSPC, winerr::kDiskFull},
        {EDQUOT, winerr::kDiskFull},
        {ENOTEMPTY, winerr::kDirNotEmpty},
        {EEXIST, winerr::kAlreadyExists},
        {ENAMETOOLONG, winerr::kFilenameTooLong},
        {EFBIG, winerr::kFileTooLarge},
        {EIO, winerr::kIoDevice},
        {ELOOP, winerr::kCantResolveFilename},
    };
    for (const Mapping &m : kTable) {
        if (m.err == err)
            return m.winError;
    }
    return winerr::kGenFailure;
}

}  // namespace fs
