// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/MailboxOptions.h"
#include "app/MailboxSettings.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/qt/MessageBox.h"

namespace {

const QString kCreateFailed = QStringLiteral("Не удалось создать ящик!");

}  // namespace

// Asks for a new mailbox's settings, makes its folder, writes its options
// file and appends it, with its check thread running at once.
void TForm1::ItemCreateNewMailClick()
{
    TFrmOption *dialog = Dialogs().FrmOption;
    if (!dialog)
        return;
    FillDialog(*dialog, codepage::Cp1251("Настройки нового ящика"), {"", "", "110", "", "", ""});
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    // A name that cannot be a folder inside the settings folder, or text that
    // Windows-1251 cannot hold, is refused like a folder the system refuses.
    const std::optional<MailboxTexts> texts = TakeTexts(*dialog);
    // No texts, no name: an empty name is no folder.
    const std::string folderName = texts ? settings::DiskName(texts->name) : std::string();
    const std::optional<std::string> folder = FSettings.MailboxFolder(folderName);
    if (!folder) {
        ShowMessage(kCreateFailed);
        return;
    }
    // An interval out of range is refused before anything is made.
    const int32_t interval = IntervalFromText(texts->interval);
    if (!fs::CreateDirectory(*folder)) {
        // A folder left by an earlier create is used again; a live mailbox's
        // folder or anything that is not a real folder (a file, a symbolic
        // link) is not.
        const bool exists = fs::GetLastError() == fs::winerr::kAlreadyExists;
        if (!exists || !fs::IsFolder(*folder) || FolderIsLive(*folder)) {
            ShowMessage(kCreateFailed);
            return;
        }
    }

    // Filled in the order of its fields; the port's conversion may refuse,
    // leaving the folder for a later create of the same name.
    const mailInfo info{.password = texts->password,
                        .user = texts->user,
                        .namemail = texts->name,
                        .host = texts->host,
                        .port = PortFromText(texts->port),
                        .letter = kNothingMarked,
                        .interval = interval,
                        .timeout = kMailTimeoutMs};

    IniFile ini = OptionsFileIn(folderName);
    WriteOptions(ini, info);
    AppendMailbox(info, folderName);
}
