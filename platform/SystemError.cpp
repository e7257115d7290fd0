// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemError.h"

#include <cerrno>

std::string SystemErrorText(int error)
{
    // Errors that mean the same to the user share one text; any number not listed falls to the
    // default, so error 5 reads «системная ошибка 5».
    switch (error) {
    case EACCES:
    case EPERM: return "нет прав доступа";
    case ENOENT: return "нет такого файла или папки";
    case ENOTDIR: return "часть пути — не папка";
    case EISDIR: return "это папка";
    case ELOOP: return "это символическая ссылка";
    case EEXIST: return "такое имя уже занято";
    case EROFS: return "файловая система только для чтения";
    case ENOSPC:
    // A full quota is reported the same way as a full disk.
    case EDQUOT: return "нет места на диске";
    case EMFILE:
    case ENFILE: return "слишком много открытых файлов";
    case ENAMETOOLONG: return "слишком длинный путь";
    default: return "системная ошибка " + std::to_string(error);
    }
}
