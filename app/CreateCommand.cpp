// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/MailboxOptions.h"
#include "app/MailboxRefusals.h"
#include "app/MailboxSettings.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/qt/MessageBox.h"

namespace {

const QString kCreateFailed = QStringLiteral("Не удалось создать ящик!");

}  // namespace

// Asks for a new mailbox's settings, makes its folder, writes its options
// file and appends it, with its check thread running at once. The dialog
// refuses what the command could not take, so a failure leaves the dialog
// open with everything typed; a folder or a file the system refuses leaves
// the settings folder as it was.
void TForm1::ItemCreateNewMailClick()
{
    TFrmOption *dialog = Dialogs().FrmOption;
    if (!dialog)
        return;
    FillDialog(*dialog, codepage::Cp1251("Настройки нового ящика"),
               {"", "", "110", "", "", "", ConnectionSecurity::kAuto});
    CheckOnSave(*dialog, kCreateFailed, std::nullopt);
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    // What the dialog let through converts and names a folder inside the
    // settings folder; there is no such folder when the current directory
    // has gone meanwhile.
    const std::optional<MailboxTexts> texts = TakeTexts(*dialog);
    const std::string folderName = texts ? settings::DiskName(texts->name) : std::string();
    const std::optional<std::string> folder = FSettings.MailboxFolder(folderName);
    if (!folder) {
        ShowMessage(WithReason(kCreateFailed, FolderErrorReason(fs::winerr::kPathNotFound)));
        return;
    }
    const mailInfo info{.password = texts->password,
                        .user = texts->user,
                        .namemail = texts->name,
                        .host = texts->host,
                        .port = PortFromText(texts->port),
                        .letter = kNothingMarked,
                        .interval = IntervalFromText(texts->interval),
                        .timeout = kMailTimeoutMs,
                        .security = texts->security};

    const bool made = fs::CreateDirectory(*folder);
    if (!made) {
        // A folder left by an earlier create is used again; a live mailbox's
        // folder or anything that is not a real folder (a file, a symbolic
        // link) is not.
        const uint32_t error = fs::GetLastError();
        if (error != fs::winerr::kAlreadyExists) {
            ShowMessage(WithReason(kCreateFailed, FolderErrorReason(error)));
            return;
        }
        if (!fs::IsFolder(*folder) || FolderIsLive(*folder)) {
            ShowMessage(WithReason(kCreateFailed, QStringLiteral("Это имя уже занято в папке настроек.")));
            return;
        }
    }

    // A refused write takes back the folder it made (the write leaves no
    // file behind), so no empty folder is left over.
    try {
        IniFile ini = OptionsFileIn(folderName);
        WriteOptions(ini, info);
    } catch (...) {
        if (made)
            fs::RemoveDir(*folder);
        throw;
    }
    AppendMailbox(info, folderName);
}
