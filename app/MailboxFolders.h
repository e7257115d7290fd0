// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// The recursive folder operations behind renaming and deleting a mailbox. They
// walk the tree entry by entry with the Windows attribute words: only an entry
// whose word is exactly kDirectory is a sub-folder to walk into; anything else
// (a hidden or read-only folder, a symbolic link) is handled as one file.
// No symbolic link is ever followed, not even at a folder's own path: a link
// is moved or deleted as itself and what it leads to stays untouched.
// Paths are on-disk (UTF-8) paths without a trailing "/". Free functions,
// called by the edit and delete commands with the mailbox's own folder.

// Moves the tree at source to destination, a folder that must not exist yet:
// creates destination (false at once if that fails), moves every entry of
// source (hidden and system ones included) one by one, never overwriting, and
// removes source. False at the first move that fails, leaving the tree split
// between the two folders; otherwise the result of removing source.
bool MoveFolder(const std::string &source, const std::string &destination);

// Deletes the tree of the folder named by pattern, the folder followed by "/*".
// Hidden and system entries are not touched, nor are read-only files, so the
// folders holding them stay. Reports once per folder, deepest first, in
// Windows-1251: "Удален" when the folder is gone, else "Не удален " and the
// Windows error number of the failed removal.
void DeleteFolder(const std::string &pattern, const std::function<void(const std::string &message)> &report);
