// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailboxRefusals.h"

#include "app/SettingsPaths.h"
#include "platform/FileSystem.h"

#include <climits>

// Every name that settings::IsMailboxFolderName refuses but the empty one,
// which the dialog refuses before, and a name starting with ".".
std::optional<QString> NameRefusal(const std::string &name)
{
    // The checks look at the on-disk form of the name, since that is what becomes the folder's
    // name.
    const std::string diskName = settings::DiskName(name);
    // The checks run in order and the first that fails is reported; ".a/b" is refused for its
    // leading dot only.
    if (diskName.starts_with('.'))
        return QStringLiteral("Название ящика не может начинаться с точки.");
    if (diskName.find('/') != std::string::npos)
        return QStringLiteral("Название ящика не может содержать знак «/».");
    if (diskName.find('\0') != std::string::npos)
        return QStringLiteral("Название ящика не может содержать нулевой знак.");
    // NAME_MAX counts bytes of the on-disk name, so a name of Cyrillic letters reaches it with
    // fewer letters than a Latin one.
    if (diskName.size() > NAME_MAX)
        return QStringLiteral("Название ящика слишком длинное для имени папки.");
    return std::nullopt;
}

QString FolderErrorReason(uint32_t winError)
{
    namespace e = fs::winerr;
    // Known numbers get a sentence; kFileNotFound and kPathNotFound share one, and any other
    // number is shown as it stands.
    switch (winError) {
    case e::kAlreadyExists:
        return QStringLiteral("Папка с таким именем уже есть.");
    case e::kAccessDenied:
        return QStringLiteral("Нет прав на запись в папку настроек.");
    case e::kFileNotFound:
    case e::kPathNotFound:
        return QStringLiteral("Папка ящика или папка настроек не найдена.");
    case e::kDiskFull:
        return QStringLiteral("На диске нет места.");
    case e::kWriteProtect:
        return QStringLiteral("Диск защищён от записи.");
    case e::kFilenameTooLong:
        return QStringLiteral("Название ящика слишком длинное для имени папки.");
    default:
        return QStringLiteral("Код ошибки системы: %1.").arg(winError);
    }
}

QString WithReason(const QString &message, const QString &reason)
{
    // A single newline puts the reason on its own line in the message box.
    return message + u'\n' + reason;
}
