// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailboxFolders.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <string_view>

namespace {

constexpr std::string_view kWildcard = "/*";

bool IsSelfOrParent(const std::string &name)
{
    return name == "." || name == "..";
}

// A sub-folder to walk into: the directory bit alone. A link never is one.
bool IsPlainFolder(const fs::FolderEntry &entry)
{
    return entry.attributes == fs::attr::kDirectory;
}

}  // namespace

bool MoveFolder(const std::string &source, const std::string &destination)
{
    // Creating destination first fails when it already exists, so an existing folder is never
    // merged into.
    if (!fs::CreateDirectory(destination))
        return false;
    // kAnyFile lists hidden and system entries as well, and kRefuse keeps a link at source itself
    // from being followed.
    for (const fs::FolderEntry &entry : fs::FindEntries(source, fs::attr::kAnyFile, fs::FolderLink::kRefuse)) {
        if (IsSelfOrParent(entry.name))
            continue;
        const std::string from = source + "/" + entry.name;
        const std::string to = destination + "/" + entry.name;
        // Sub-folders recurse, so a nested tree moves depth first; every other entry, links
        // included, moves as a single file.
        const bool moved = IsPlainFolder(entry) ? MoveFolder(from, to) : fs::MoveFile(from, to);
        if (!moved)
            return false;
    }
    return fs::RemoveDir(source);
}

void DeleteFolder(const std::string &pattern, const std::function<void(const std::string &message)> &report)
{
    const std::string folder = pattern.substr(0, pattern.size() - kWildcard.size());
    for (const fs::FolderEntry &entry : fs::FindEntries(folder, fs::attr::kDirectory, fs::FolderLink::kRefuse)) {
        if (IsSelfOrParent(entry.name))
            continue;
        const std::string path = folder + "/" + entry.name;
        if (IsPlainFolder(entry))
            DeleteFolder(path + std::string(kWildcard), report);
        else
            fs::DeleteFile(path);  // one that stays makes the removal below fail
    }
    // Runs after the folder's contents are handled, so each sub-folder reports before its parent;
    // the error number is read straight after the failed removal.
    if (fs::RemoveDir(folder))
        report(codepage::Cp1251("Удален"));
    else
        report(codepage::Cp1251("Не удален ") + std::to_string(fs::GetLastError()));
}
