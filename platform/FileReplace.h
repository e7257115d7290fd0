// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Replacing a file at one stroke, so that a crash leaves the old file or the
// new one, never half of one: the new bytes go to a temp file in the same
// folder, named "<file name>.tmp" and nine digits, which is flushed and then
// renamed over the file. Paths are UTF-8.
namespace filereplace {

// Replaces the file at path (or creates it) with bytes. createMode: the mode
// the temp file is created with (less the umask); chmodTo: the mode it gets
// before the rename, or nullopt to keep the creation mode. False when any
// step fails: the old file is then as it was and no temp file is left.
bool ReplaceFile(const std::string &path, std::string_view bytes, mode_t createMode,
                 std::optional<mode_t> chmodTo);

// Whether name is the name of a temp file ReplaceFile makes for a file named
// fileName (both without folder): what a process killed mid-write leaves.
bool IsTempFileName(std::string_view name, std::string_view fileName);

// The folder part of a path ("." for a bare name, "/" for a file in the root)
// and its last part.
std::string FolderOf(const std::string &path);
std::string NameOf(const std::string &path);

}  // namespace filereplace
