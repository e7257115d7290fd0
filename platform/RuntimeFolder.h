// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The folder of the user's own that holds the program's lock and socket
// (InstanceGuard): $XDG_RUNTIME_DIR when it is an absolute path of a folder
// that belongs to this user and grants the group and others nothing (the
// session's runtime folder), else "<temp folder>/velmo-<uid>", made for the
// user alone (mode 0700) when missing. The temp folder is shared by all
// local users, any of whom may have put something at that name first: a
// name there that is not a folder of this user with mode 0700 exactly (a
// file, a symbolic link, another user's folder, a folder others may enter)
// is refused, never followed or used.
namespace runtimefolder {

// The folder Open takes, as things stand now; the folder in the temp
// folder is neither made nor checked here.
std::string Path();

// The folder opened, or why it cannot be used.
struct Opened {
    int fd = -1;           // a directory descriptor (close-on-exec), the caller's to close; -1 when refused
    std::string path;      // the folder's path
    std::string problem;   // when refused: why, in words for the user (Russian)
};

// Opens the folder, making the one in the temp folder when it is missing.
Opened Open();

}  // namespace runtimefolder
