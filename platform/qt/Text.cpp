// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/Text.h"

#include "platform/CodePage.h"

QString FromCp1251(const std::string &text)
{
    // QString::fromStdString reads its input as UTF-8, so the bytes are converted to that first.
    return QString::fromStdString(codepage::Cp1251ToUtf8(text));
}

std::optional<std::string> ToCp1251(const QString &text)
{
    // toStdString yields UTF-8, the form Utf8ToCp1251 converts from.
    return codepage::Utf8ToCp1251(text.toStdString());
}
