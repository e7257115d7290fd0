// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/MailboxFolders.h"
#include "app/StringGrid.h"
#include "dialogs/UnitConfirm.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"

#include <QLabel>

// Deletes the current mailbox after the user confirms: its folder with
// everything in it, its thread, its entry and its row; the rows below move up.
void TForm1::ItemDeleteMailClick()
{
    threadList *selected = SelectedEntry();
    TFrmConfirm *dialog = Dialogs().FrmConfirm;
    if (!selected || !dialog)
        return;
    const int32_t row = selected->row;
    dialog->Label3->setText(FromCp1251(selected->info.namemail) + QStringLiteral("?"));
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    const auto folder = FSettings.MailboxFolder(selected->folder);
    if (folder) {
        ::DeleteFolder(*folder + "/*", [](const std::string &message) { ShowMessage(FromCp1251(message)); });
    } else {
        // A name that cannot be a folder inside the settings folder is never
        // deleted through: reported as the system reports a bad name.
        ShowMessage(FromCp1251(codepage::Cp1251("Не удален ")
                               + std::to_string(fs::winerr::kInvalidName)));
    }
    // The folder's messages ran modal loops, but only commands change the
    // list, so the row still holds the same mailbox.
    RemoveMailbox(IndexOfRow(row));
    UpdateTotals();
}
