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

// Deletes the current mailbox after the user confirms: its thread, its entry
// and its row go first (the rows below move up), then its folder with
// everything in it. The thread is stopped before the folder goes, so nothing
// it hands over while the folder's messages are shown (a mark kept for the
// end of its check, say) writes into the folder being deleted.
void TForm1::ItemDeleteMailClick()
{
    threadList *selected = SelectedEntry();
    TFrmConfirm *dialog = Dialogs().FrmConfirm;
    if (!selected || !dialog)
        return;
    dialog->Label3->setText(FromCp1251(selected->info.namemail) + QStringLiteral("?"));
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    // Only commands change the list, so after the dialog's modal loop the
    // entry is still the one confirmed.
    const auto folder = FSettings.MailboxFolder(selected->folder);
    RemoveMailbox(IndexOfRow(selected->row));
    UpdateTotals();
    if (folder) {
        ::DeleteFolder(*folder + "/*", [](const std::string &message) { ShowMessage(FromCp1251(message)); });
    } else {
        // A name that cannot be a folder inside the settings folder is never
        // deleted through: reported as the system reports a bad name.
        ShowMessage(FromCp1251(codepage::Cp1251("Не удален ")
                               + std::to_string(fs::winerr::kInvalidName)));
    }
}
