// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/qt/MessageBox.h"

#include <algorithm>

// Looks for an entry named exactly "velmo" or "Velmo" in the current directory
// (a file counts too; "velmo" wins when both exist) and creates the folder
// "velmo" when there is none. Every later path is built from the name found.
// A refused creation, or a current directory that no longer exists, is
// reported and start-up goes on. Temp files that killed writes left behind
// are cleared. Returns the settings folder's path, if any.
std::optional<std::string> TForm1::OpenSettingsFolder()
{
    // A current directory that is gone lists nothing.
    const std::vector<fs::FolderEntry> entries =
        fs::FindEntries(fs::GetCurrentDir(), fs::attr::kDirectory);
    const auto named = [&entries](const char *name) {
        return std::any_of(entries.begin(), entries.end(),
                           [name](const fs::FolderEntry &entry) { return entry.name == name; });
    };
    const bool found = named(settings::kFolderName) || named(settings::kCapitalisedFolderName);
    FSettings = settings::Folder(named(settings::kFolderName) || !found
                                     ? settings::kFolderName
                                     : settings::kCapitalisedFolderName);
    const std::optional<std::string> folder = FSettings.Path();
    if (!found && (!folder || !fs::CreateDirectory(*folder)))
        ShowMessage(QStringLiteral("Не удалось создать каталог"));
    return folder;
}

// A write killed midway (the process ended by a signal, a power cut) may
// have left its temp file beside the program settings file or an options
// file: a half-written copy, of a password too, that nothing else would ever
// remove and that every such kill adds to. Cleared before anything writes
// there (a temp file stands in the way of no read, so the window need not
// wait for it). Only the program's own temp names go, in the settings folder
// and in every real folder inside it (hidden ones too: a create may use them
// again).
void TForm1::RemoveLeftOverTempFiles() const
{
    const std::optional<std::string> folder = FSettings.Path();
    if (!folder)
        return;
    IniFile(settings::GlobalOptionsFile(*folder)).RemoveLeftOverTempFiles();
    for (const fs::FolderEntry &entry :
         fs::FindEntries(*folder, fs::attr::kDirectory | fs::attr::kHidden)) {
        const std::optional<std::string> mailboxFolder = FSettings.MailboxFolder(entry.name);
        if (mailboxFolder && fs::IsFolder(*mailboxFolder))
            IniFile(*FSettings.OptionsFile(entry.name)).RemoveLeftOverTempFiles();
    }
}

IniFile TForm1::OptionsFileIn(const std::string &folderName) const
{
    const std::optional<std::string> path = FSettings.OptionsFile(folderName);
    if (!path)
        throw IniFile::WriteRefused(FSettings.Spelled(folderName + "/" + settings::kOptionsFileName));
    return IniFile(*path, true);
}

// The same folder under another spelling counts too, where the file system
// ignores letter case.
bool TForm1::FolderIsLive(const std::string &folderPath) const
{
    return std::any_of(mailList.begin(), mailList.end(), [&](const std::unique_ptr<threadList> &entry) {
        const std::optional<std::string> folder = FSettings.MailboxFolder(entry->folder);
        return folder && fs::SameFolder(*folder, folderPath);
    });
}
