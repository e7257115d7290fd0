// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RuntimeFolder.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace runtimefolder {

namespace {

// The folder in the temp folder: for its owner alone.
constexpr mode_t kOwnerOnly = 0700;
// The permission bits of the group and of others.
constexpr mode_t kGroupAndOthers = 0077;
constexpr mode_t kPermissionBits = 07777;
constexpr char kFolderPrefix[] = "/velmo-";

std::string Quoted(const std::string &path)
{
    return "«" + path + "»";
}

std::string OctalMode(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode & kPermissionBits));
    return text;
}

// A folder of this user that the group and others may not enter.
bool IsPrivateFolder(const struct stat &st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & kGroupAndOthers) == 0;
}

// $XDG_RUNTIME_DIR when it can hold the files: its link, if it is one, is
// followed, since only the user's own session sets the variable.
std::optional<std::string> SessionFolder()
{
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (dir == nullptr || dir[0] != '/' || stat(dir, &st) != 0 || !IsPrivateFolder(st) ||
        access(dir, W_OK | X_OK) != 0)
        return std::nullopt;
    return std::string(dir);
}

std::string TempFolder()
{
    std::error_code ec;
    std::string tempDir = std::filesystem::temp_directory_path(ec).string();
    if (ec || tempDir.empty())
        tempDir = "/tmp";
    return tempDir + kFolderPrefix + std::to_string(geteuid());
}

Opened Refused(const std::string &path, std::string problem)
{
    return Opened{-1, path, std::move(problem)};
}

Opened OpenSessionFolder(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Refused(path, "не удалось открыть папку " + Quoted(path) + ": " + SystemErrorText(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !IsPrivateFolder(st)) {
        close(fd);
        return Refused(path, "папка " + Quoted(path) + " изменилась во время запуска");
    }
    return Opened{fd, path, {}};
}

// Why the name in the temp folder that could not be opened as a folder is
// not one of ours.
std::string NotAFolder(const std::string &path, int openError)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return Quoted(path) + " — символическая ссылка, а не папка";
    if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return Quoted(path) + " — не папка";
    return "не удалось открыть папку " + Quoted(path) + ": " + SystemErrorText(openError);
}

Opened OpenTempFolder(const std::string &path)
{
    const bool made = mkdir(path.c_str(), kOwnerOnly) == 0;
    if (!made && errno != EEXIST)
        return Refused(path, "не удалось создать папку " + Quoted(path) + ": " + SystemErrorText(errno));

    // The name is never followed: a link planted there is refused.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Refused(path, NotAFolder(path, errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        close(fd);
        return Refused(path, "папка " + Quoted(path) + " принадлежит другому пользователю");
    }
    // A folder made just now took the umask off its mode: it gets its own.
    if (made && (st.st_mode & kPermissionBits) != kOwnerOnly &&
        (fchmod(fd, kOwnerOnly) != 0 || fstat(fd, &st) != 0)) {
        const int error = errno;
        close(fd);
        return Refused(path, "не удалось задать права папки " + Quoted(path) + ": " + SystemErrorText(error));
    }
    if ((st.st_mode & kPermissionBits) != kOwnerOnly) {
        close(fd);
        return Refused(path, "у папки " + Quoted(path) + " права " + OctalMode(st.st_mode) +
                                 ", а должны быть 700 (только для владельца)");
    }
    return Opened{fd, path, {}};
}

}  // namespace

std::string Path()
{
    const std::optional<std::string> session = SessionFolder();
    return session ? *session : TempFolder();
}

Opened Open()
{
    if (const std::optional<std::string> session = SessionFolder())
        return OpenSessionFolder(*session);
    return OpenTempFolder(TempFolder());
}

}  // namespace runtimefolder
