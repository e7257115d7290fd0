// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// File operations with the Windows file-attribute words and system error
// numbers the program's messages and rules are written in. Paths are UTF-8.
namespace fs {

namespace attr {
inline constexpr uint32_t kReadOnly = 0x01;   // the owner may not write
inline constexpr uint32_t kHidden = 0x02;     // name starts with "."
inline constexpr uint32_t kSystem = 0x04;
inline constexpr uint32_t kVolumeId = 0x08;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;    // an ordinary file
inline constexpr uint32_t kSymlink = 0x400;   // a symbolic link, never followed
inline constexpr uint32_t kAnyFile = 0x3F;
}  // namespace attr

// Windows system error numbers used by the program.
namespace winerr {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kTooManyOpenFiles = 4;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kNotSameDevice = 17;
inline constexpr uint32_t kWriteProtect = 19;
inline constexpr uint32_t kGenFailure = 31;  // anything without a closer match
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kDirNotEmpty = 145;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kFilenameTooLong = 206;
inline constexpr uint32_t kFileTooLarge = 223;
inline constexpr uint32_t kIoDevice = 1117;
inline constexpr uint32_t kCantResolveFilename = 1921;
}  // namespace winerr

struct FolderEntry {
    std::string name;     // without path
    uint32_t attributes;  // the whole attribute word
};

// What FindEntries does when the folder's own path is a symbolic link.
enum class FolderLink {
    kFollow,  // lists the folder the link leads to
    kRefuse,  // lists nothing, as for a file (kPathNotFound): for walks that
              // move or delete what they list and must never leave the tree
};

// Lists the entries of folder, "." and ".." included, in byte order of their
// names. An entry is listed unless it carries one of the hidden, system,
// volume-label or directory bits that mask lacks. A missing folder lists nothing
// (and leaves its error number for GetLastError()). Links in the folder are
// never followed: a symbolic link carries kSymlink (plus kHidden by its name)
// and nothing else. Fifos, sockets and devices carry kSystem.
std::vector<FolderEntry> FindEntries(const std::string &folder, uint32_t mask,
                                     FolderLink folderLink = FolderLink::kFollow);

std::string GetCurrentDir();
// An existing regular file. A symbolic link never counts, whatever it leads to;
// neither does a folder, fifo, socket or device.
bool FileExists(const std::string &path);
// An existing folder itself, not a symbolic link that leads to one.
bool IsFolder(const std::string &path);
// Both paths are folders (as IsFolder says) and the same folder, whatever
// their spelling: where the file system ignores case, "Box" and "box" are one.
bool SameFolder(const std::string &a, const std::string &b);

// Each returns false on failure and leaves the Windows error number for
// GetLastError() of the calling thread; success leaves it as it was.
// CreateDirectory fails with kAlreadyExists when anything exists at path, and
// with kPathNotFound when its parent folder is missing (so does MoveFile when
// the destination's folder is missing; a missing source is kFileNotFound).
// CreateDirectory makes the folder for its owner alone (mode 0700).
// DeleteFile refuses a folder and a file whose owner may not write
// (kAccessDenied). RemoveDir removes an empty folder (else kDirNotEmpty).
bool CreateDirectory(const std::string &path);
bool MoveFile(const std::string &from, const std::string &to);  // never overwrites
bool DeleteFile(const std::string &path);                       // refused for a read-only file
bool RemoveDir(const std::string &path);
uint32_t GetLastError();

// The Windows system error number for an errno value (kGenFailure for one
// without a closer match).
uint32_t WinErrorFromErrno(int err);

}  // namespace fs
