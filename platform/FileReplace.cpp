// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace filereplace {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Temp files are named "<file name>.tmp" and nine digits, and nothing else is
// ever named so by the program: the pattern by which a left-over one is known.
//
// Why a named temp file, and a sweep at start-up, rather than an unnamed one
// (O_TMPFILE): an unnamed file cannot replace the old file at one stroke
// either. linkat() never overwrites, so it must get a name of its own for the
// rename, and a process killed between the two leaves that name behind all the
// same. Left-over temp files are therefore cleared at start-up in any case,
// and with that in place an unnamed file would only add a second way to write
// (with a fallback for file systems without O_TMPFILE) and close no gap.
constexpr std::string_view kTempInfix = ".tmp";
constexpr size_t kTempDigits = 9;
constexpr uint32_t kLargestTempNumber = 999'999'999;  // the largest of kTempDigits digits
// Names taken by others are passed over; this many in a row end the write.
constexpr int kTempNameAttempts = 16;

std::string TempFileName(const std::string &path, uint32_t number)
{
    std::string digits = std::to_string(number);
    digits.insert(0, kTempDigits - std::min(kTempDigits, digits.size()), '0');
    return path + std::string(kTempInfix) + digits;
}

// The number of a temp file's name, from the system's entropy: one getrandom()
// call, which needs no open device and keeps no state in every thread (a
// generator of each thread's own would sit in the static thread-local block
// that every check thread carries). The name needs no secret: the file is
// created only where nothing stands (O_EXCL, which follows no link), and a name
// that is taken, by chance or by anyone, is passed over for the next. The
// slight bias of the remainder does not matter for that.
uint32_t TempFileNumber()
{
    uint32_t number = 0;
    while (getrandom(&number, sizeof number, 0) < 0 && errno == EINTR) {
    }
    return number % (kLargestTempNumber + 1);
}

// A new file beside path, opened for writing, that no one else has made.
std::optional<std::pair<std::string, int>> CreateTempFile(const std::string &path, mode_t mode)
{
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        const std::string name = TempFileName(path, TempFileNumber());
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return std::make_pair(name, fd);
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTempFileName(std::string_view name, std::string_view fileName)
{
    if (name.size() != fileName.size() + kTempInfix.size() + kTempDigits
        || name.substr(0, fileName.size()) != fileName
        || name.substr(fileName.size(), kTempInfix.size()) != kTempInfix)
        return false;
    const std::string_view digits = name.substr(fileName.size() + kTempInfix.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ReplaceFile(const std::string &path, std::string_view bytes, mode_t createMode,
                 std::optional<mode_t> chmodTo)
{
    const auto temp = CreateTempFile(path, createMode);
    if (!temp)
        return false;
    const auto &[tempPath, fd] = *temp;
    bool written = WriteAll(fd, bytes) && (!chmodTo || fchmod(fd, *chmodTo) == 0) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    if (!written || rename(tempPath.c_str(), path.c_str()) != 0) {
        unlink(tempPath.c_str());
        return false;
    }

    // Make the rename itself durable; the new file is in place either way.
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

}  // namespace filereplace
