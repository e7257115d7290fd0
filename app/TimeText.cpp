// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TimeText.h"

#include "platform/qt/Text.h"

#include <QLocale>

QString WithoutTimeZone(const QString &format)
{
    QString kept;
    bool quoted = false;
    // A quote flips the quoted state and is itself kept, so a 't' inside quoted literal text
    // survives. Outside quotes every 't' is dropped: "h:mm:ss 'at' t" becomes "h:mm:ss 'at'".
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('t'))
            continue;
        kept.append(c);
    }
    return kept.trimmed();
}

std::string LongTimeText(const QTime &time)
{
    const QLocale locale = QLocale::system();
    const QString text = locale.toString(time, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
    return ToCp1251(text).value_or(time.toString(QStringLiteral("HH:mm:ss")).toStdString());
}
