// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsPaths.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <climits>
#include <utility>

namespace settings {

bool IsMailboxFolderName(std::string_view diskName)
{
    // NAME_MAX bounds the name's length in bytes. Example: "a/b" and ".." are refused, "..."
    // passes.
    return !diskName.empty() && diskName != "." && diskName != ".."
        && diskName.find('/') == std::string_view::npos
        && diskName.find('\0') == std::string_view::npos && diskName.size() <= NAME_MAX;
}

std::string DiskName(const std::string &namemail)
{
    // No check is made here; the result becomes a path only through MailboxFolder or OptionsFile,
    // which apply IsMailboxFolderName.
    return codepage::Cp1251ToUtf8(namemail);
}

Folder::Folder(std::string name) : FName(std::move(name)) {}

std::optional<std::string> Folder::Path() const
{
    // Asked at every call, so a change of the current directory moves every path built afterwards.
    const std::string current = fs::GetCurrentDir();
    if (current.empty())
        return std::nullopt;
    return current + "/" + FName;
}

std::optional<std::string> Folder::MailboxFolder(const std::string &diskName) const
{
    const std::optional<std::string> folder = Path();
    if (!folder || !IsMailboxFolderName(diskName))
        return std::nullopt;
    // Example: current directory "/home/u", name "velmo" and disk name "box" give
    // "/home/u/velmo/box".
    return *folder + "/" + diskName;
}

std::optional<std::string> Folder::OptionsFile(const std::string &diskName) const
{
    const std::optional<std::string> folder = Path();
    if (!folder)
        return std::nullopt;
    // The free OptionsFile applies the name check.
    return settings::OptionsFile(*folder, diskName);
}

std::optional<std::string> Folder::GlobalOptionsFile() const
{
    const std::optional<std::string> folder = Path();
    if (!folder)
        return std::nullopt;
    return settings::GlobalOptionsFile(*folder);
}

std::string Folder::Spelled(const std::string &relative) const
{
    // With the current directory unknown this reads "/<name>/<relative>", a text meant only for
    // messages.
    return fs::GetCurrentDir() + "/" + FName + "/" + relative;
}

std::string GlobalOptionsFile(const std::string &settingsFolder)
{
    return settingsFolder + "/" + kGlobalOptionsFileName;
}

std::optional<std::string> OptionsFile(const std::string &settingsFolder, const std::string &diskName)
{
    if (!IsMailboxFolderName(diskName))
        return std::nullopt;
    // Example: settings folder "/home/u/velmo" and "box" give "/home/u/velmo/box/options.velmo".
    return settingsFolder + "/" + diskName + "/" + kOptionsFileName;
}

}  // namespace settings
