// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the program keeps its settings: a folder under the current directory
// (asked anew at each use), holding the program settings file and one folder
// per mailbox with its options file. Paths are the on-disk (UTF-8) names; a
// mailbox folder is named after the UTF-8 form of the mailbox's Windows-1251
// name.
namespace settings {

inline constexpr char kFolderName[] = "velmo";
// The other spelling start-up accepts for an existing settings folder.
inline constexpr char kCapitalisedFolderName[] = "Velmo";
inline constexpr char kOptionsFileName[] = "options.velmo";
inline constexpr char kGlobalOptionsFileName[] = "globaloptions.velmo";

// Options file, section "user".
inline constexpr char kUserSection[] = "user";
inline constexpr char kHostKey[] = "host";
inline constexpr char kPortKey[] = "port";
inline constexpr char kUserKey[] = "user";
inline constexpr char kPasswordKey[] = "password";
inline constexpr char kTimeKey[] = "time";
inline constexpr char kLetterKey[] = "letter";
inline constexpr char kNameMailKey[] = "namemail";
inline constexpr char kSecurityKey[] = "security";

// Program settings file, section "interface".
inline constexpr char kInterfaceSection[] = "interface";
inline constexpr char kTaskbarKey[] = "taskbar";
inline constexpr char kIconErrorKey[] = "iconerror";
inline constexpr char kNotifyKey[] = "notify";

// True when an on-disk mailbox name can only mean a folder directly inside the
// settings folder: not empty, not "." or "..", without "/" or NUL, and no
// longer than a file name may be. Every path built from a mailbox name is
// built through this check, so no name leads a read, write, move or delete
// outside the settings folder.
bool IsMailboxFolderName(std::string_view diskName);

// The on-disk folder name of a mailbox with the given (Windows-1251) name.
std::string DiskName(const std::string &namemail);

// The settings folder under the name start-up found it by ("velmo", or
// "Velmo" when only that exists). Every path is built from that name.
class Folder {
public:
    explicit Folder(std::string name = kFolderName);

    const std::string &Name() const { return FName; }

    // The current directory followed by "/" and the name; nullopt when the
    // current directory cannot be told (it has been deleted): then no path
    // exists at all, rather than one built from the root folder.
    std::optional<std::string> Path() const;
    // The folder and the options file of a mailbox, from the folder's on-disk
    // name; nullopt for a name IsMailboxFolderName refuses.
    std::optional<std::string> MailboxFolder(const std::string &diskName) const;
    std::optional<std::string> OptionsFile(const std::string &diskName) const;
    // The program settings file.
    std::optional<std::string> GlobalOptionsFile() const;

    // The path a refused write names in its message, spelled out even where
    // no real path exists: "<current directory>/<name>/<relative>".
    std::string Spelled(const std::string &relative) const;

private:
    std::string FName;
};

// A settings folder's program settings file.
std::string GlobalOptionsFile(const std::string &settingsFolder);
// The options file of a mailbox folder (its on-disk name) in a settings
// folder; nullopt for a name IsMailboxFolderName refuses.
std::optional<std::string> OptionsFile(const std::string &settingsFolder, const std::string &diskName);

}  // namespace settings
