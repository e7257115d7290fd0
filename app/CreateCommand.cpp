#include "app/UnitVelmo.h"

#include "app/MailboxSettings.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/qt/MessageBox.h"

#include <algorithm>

namespace {

const QString kCreateFailed = QStringLiteral("Не удалось создать ящик!");

}  // namespace

// Asks for a new mailbox's settings, makes its folder, writes its options
// file and appends it, with its check thread running at once.
void TForm1::ItemCreateNewMailClick()
{
    TFrmOption *dialog = FDialogs.FrmOption;
    if (!dialog)
        return;
    FillDialog(*dialog, codepage::Cp1251("Настройки нового ящика"), {"", "", "110", "", "", ""});
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    // A name that cannot be a folder inside the settings folder, or text that
    // Windows-1251 cannot hold, is refused like a folder the system refuses.
    const std::optional<MailboxTexts> texts = TakeTexts(*dialog);
    const std::optional<std::string> folder =
        texts ? FSettings.MailboxFolder(settings::DiskName(texts->name)) : std::nullopt;
    if (!folder) {
        ShowMessage(kCreateFailed);
        return;
    }
    if (!fs::CreateDirectory(*folder)) {
        // A folder left by an earlier create is used again; a live mailbox's
        // folder (the same folder under another spelling, where the file
        // system ignores case) or anything that is not a real folder is not.
        const bool exists = fs::GetLastError() == fs::winerr::kAlreadyExists;
        const bool live = std::any_of(mailList.begin(), mailList.end(), [&](const auto &entry) {
            for (const std::string &name :
                 {FMailboxFolders.at(entry->threadId), settings::DiskName(entry->info.namemail)}) {
                const auto other = FSettings.MailboxFolder(name);
                if (other && fs::SameFolder(*other, *folder))
                    return true;
            }
            return false;
        });
        if (!exists || !fs::IsFolder(*folder) || live) {
            ShowMessage(kCreateFailed);
            return;
        }
    }

    // Filled in the order of its fields; the numbers' conversion may refuse.
    const mailInfo info{.password = texts->password,
                        .user = texts->user,
                        .namemail = texts->name,
                        .host = texts->host,
                        .port = PortFromText(texts->port),
                        .letter = kNothingMarked,
                        .interval = IntervalFromText(texts->interval),
                        .timeout = kMailTimeoutMs};

    IniFile ini = OptionsFileFor(info.namemail);
    WriteOptions(ini, info);
    AppendMailbox(info, settings::DiskName(info.namemail));
}
