// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/MailboxFolders.h"
#include "app/MailboxOptions.h"
#include "app/MailboxSettings.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/qt/MessageBox.h"

// Changes the current mailbox's settings while its thread runs: a new name
// moves its folder, a new user name starts its counts and its read mark
// afresh. The numbers are converted before anything changes, so a text that
// is not a number leaves folder, entry, thread and file as they were.
void TForm1::ItemOptionMailClick()
{
    threadList *selected = SelectedEntry();
    TFrmOption *dialog = Dialogs().FrmOption;
    if (!selected || !dialog)
        return;
    threadList &entry = *selected;
    mailInfo &info = entry.info;
    FillDialog(*dialog, codepage::Cp1251("Изменение настроек ящика ") + info.namemail, TextsOf(info));
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    const QString editFailed = QStringLiteral("Не удалось изменить данные данного ящика!");
    const std::optional<MailboxTexts> texts = TakeTexts(*dialog);
    if (!texts) {
        ShowMessage(editFailed);
        return;
    }
    const int32_t port = PortFromText(texts->port);
    const int32_t interval = IntervalFromText(texts->interval);

    if (texts->name != info.namemail) {
        // The mailbox's own folder moves; a name that is already the name of
        // that folder (its namemail had been edited by hand) moves nothing.
        const std::string folderName = settings::DiskName(texts->name);
        if (folderName != entry.folder) {
            const auto from = FSettings.MailboxFolder(entry.folder);
            const auto to = FSettings.MailboxFolder(folderName);
            if (!from || !to || !::MoveFolder(*from, *to)) {
                ShowMessage(editFailed);
                return;
            }
            entry.folder = folderName;
        }
        StringGrid1->SetCells(kNameColumn, entry.row, texts->name);
    }
    info.namemail = texts->name;
    info.password = texts->password;
    info.host = texts->host;
    info.port = port;
    bool accountChanged = false;
    if (texts->user != info.user) {
        info.letter = kNothingMarked;
        entry.state = CheckState::kChecked;
        StringGrid1->SetCells(kLettersColumn, entry.row, "0");
        StringGrid1->SetCells(kNewLettersColumn, entry.row, "0");
        StringGrid1->viewport()->update();
        accountChanged = true;
    }
    info.user = texts->user;
    info.interval = interval;
    info.timeout = kMailTimeoutMs;
    entry.thread->ApplySettings(info, accountChanged);

    IniFile ini = OptionsFileIn(entry.folder);
    WriteOptions(ini, info);
}
