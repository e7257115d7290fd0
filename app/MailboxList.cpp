// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/MailboxOptions.h"
#include "app/SettingsPaths.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "check/UnitMailThread.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/qt/MessageBox.h"

#include <algorithm>

// Every entry of the settings folder, in the order listed, that is a real
// folder directly inside it ("." and "..", and a symbolic link that may lead
// anywhere, hold no mailbox) and holds an options file is a mailbox; names are
// not filtered otherwise. The current directory is asked once for the whole
// load, and the listing's own look at each entry (links not followed) tells
// the folders, so a mailbox costs one look at its options file and its read.
void TForm1::LoadMailboxes()
{
    const std::optional<std::string> folder = FSettings.Path();
    if (!folder)
        return;
    for (const fs::FolderEntry &entry : fs::FindEntries(*folder, fs::attr::kDirectory)) {
        if ((entry.attributes & fs::attr::kDirectory) == 0)
            continue;
        const std::optional<std::string> file = settings::OptionsFile(*folder, entry.name);
        if (file && fs::FileExists(*file))
            AppendMailbox(ReadOptions(IniFile(*file)), entry.name);
    }
}

TForm1::threadList &TForm1::AppendMailbox(const mailInfo &info, const std::string &folderName)
{
    auto entry = std::make_unique<threadList>();
    entry->info = info;
    entry->row = mailCount + 1;
    StringGrid1->SetRowCount(entry->row + 1);
    StringGrid1->SetCells(kNameColumn, entry->row, entry->info.namemail);
    try {
        if (FWatching)
            StartThread(*entry);
    } catch (...) {
        // No thread, no mailbox: the table is as it was.
        StringGrid1->SetCells(kNameColumn, entry->row, std::string());
        StringGrid1->SetRowCount(std::max(mailCount + 1, TStringGrid::kMinRowCount));
        throw;
    }
    entry->folder = folderName;
    entry->state = CheckState::kChecked;
    mailList.push_back(std::move(entry));
    CountMailboxes();
    return *mailList.back();
}

void TForm1::RemoveMailbox(int index)
{
    const int32_t row = mailList.at(index)->row;
    // From here no hand-over of the thread reaches the window, not even one
    // already requested for the row that is about to hold another mailbox.
    if (MailThread *thread = mailList[index]->thread)
        thread->Stop();
    for (const std::unique_ptr<threadList> &entry : mailList) {
        if (entry->row > row) {
            --entry->row;
            if (entry->thread)
                entry->thread->SetRow(entry->row);
        }
    }
    mailList.erase(mailList.begin() + index);
    CountMailboxes();
    StringGrid1->DeleteRow(row);
}

// mailCount follows every change of mailList.
void TForm1::CountMailboxes()
{
    mailCount = static_cast<int32_t>(mailList.size());
}

TForm1::threadList *TForm1::SelectedEntry()
{
    if (mailCount == 0)
        return nullptr;
    const int index = IndexOfRow(StringGrid1->Row());
    if (index < 0) {
        ShowRowSelectionError();
        return nullptr;
    }
    return mailList[index].get();
}

int TForm1::IndexOfRow(int32_t row) const
{
    if (row < 1)
        return -1;
    for (size_t i = 0; i < mailList.size(); ++i) {
        if (mailList[i]->row == row)
            return static_cast<int>(i);
    }
    return -1;
}

void TForm1::ShowRowSelectionError()
{
    ShowMessage(QStringLiteral("Ошибка выбора строки"));
}

void TForm1::LetterMarked(uint32_t threadId, const std::string &letter)
{
    for (const std::unique_ptr<threadList> &entry : mailList) {
        if (entry->threadId == threadId) {
            entry->info.letter = letter;
            // The letters the row shows next are new since the mark.
            entry->newLetters = 0;
            WriteLetter(*entry);
            return;
        }
    }
}

void TForm1::SetThreadState(uint32_t threadId, CheckState state)
{
    for (const std::unique_ptr<threadList> &entry : mailList) {
        if (entry->threadId == threadId) {
            entry->state = state;
            return;
        }
    }
}
