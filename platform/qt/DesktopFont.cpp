// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DesktopFont.h"

#include <QFontDatabase>

QFont DesktopFont(int pointSize, bool bold)
{
    // Starts from the desktop's general font so its family follows the user's settings; size and
    // weight replace its own.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}
