// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/MailboxFolders.h"
#include "app/MailboxOptions.h"
#include "app/MailboxRefusals.h"
#include "app/MailboxSettings.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/qt/MessageBox.h"

// Changes the current mailbox's settings while its thread runs: a new name
// moves its folder, a new user name starts its counts and its read mark
// afresh. The dialog refuses what the command could not take. The folder
// moves and the options file is written before anything in memory changes,
// and a refused write moves the folder back: a failure leaves folder, entry,
// table, thread and file as they were.
void TForm1::ItemOptionMailClick()
{
    threadList *selected = SelectedEntry();
    TFrmOption *dialog = Dialogs().FrmOption;
    if (!selected || !dialog)
        return;
    threadList &entry = *selected;
    mailInfo &info = entry.info;
    const QString editFailed = QStringLiteral("Не удалось изменить данные данного ящика!");
    FillDialog(*dialog, codepage::Cp1251("Изменение настроек ящика ") + info.namemail, TextsOf(info));
    CheckOnSave(*dialog, editFailed, info.namemail);
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    const std::optional<MailboxTexts> texts = TakeTexts(*dialog);
    if (!texts) {
        ShowMessage(editFailed);
        return;
    }
    mailInfo changed = info;
    changed.namemail = texts->name;
    changed.password = texts->password;
    changed.host = texts->host;
    changed.port = PortFromText(texts->port);
    changed.user = texts->user;
    changed.interval = IntervalFromText(texts->interval);
    changed.timeout = kMailTimeoutMs;
    changed.security = texts->security;
    const bool accountChanged = texts->user != info.user;
    if (accountChanged)
        changed.letter = kNothingMarked;

    // The mailbox's own folder moves; a name that is already the name of
    // that folder (its namemail had been edited by hand) moves nothing.
    const std::string folderName = texts->name != info.namemail ? settings::DiskName(texts->name) : entry.folder;
    const auto from = FSettings.MailboxFolder(entry.folder);
    const auto to = FSettings.MailboxFolder(folderName);
    const bool moves = folderName != entry.folder;
    if (moves && !(from && to && ::MoveFolder(*from, *to))) {
        // No path at all when the current directory has gone meanwhile.
        const uint32_t error = from && to ? fs::GetLastError() : fs::winerr::kPathNotFound;
        ShowMessage(WithReason(editFailed, FolderErrorReason(error)));
        return;
    }
    try {
        IniFile ini = OptionsFileIn(folderName);
        WriteOptions(ini, changed);
    } catch (...) {
        // The folder goes back to its name. Should that fail too, the mailbox
        // stays in the folder of the new name, where its file still holds the
        // old settings: as the next start will find it.
        if (moves && !::MoveFolder(*to, *from))
            entry.folder = folderName;
        throw;
    }

    entry.folder = folderName;
    if (changed.namemail != info.namemail)
        StringGrid1->SetCells(kNameColumn, entry.row, changed.namemail);
    if (accountChanged) {
        entry.state = CheckState::kChecked;
        StringGrid1->SetCells(kLettersColumn, entry.row, "0");
        StringGrid1->SetCells(kNewLettersColumn, entry.row, "0");
        StringGrid1->viewport()->update();
    }
    info = changed;
    entry.thread->ApplySettings(info, accountChanged);
}
