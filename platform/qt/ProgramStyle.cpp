// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ProgramStyle.h"

#include <QIcon>
#include <QPixmap>

QIcon ProgramStyle::standardIcon(StandardPixmap picture, const QStyleOption *option, const QWidget *widget) const
{
    // Built from the style's own pixmap, which skips the image-file lookup; every other picture
    // keeps the base style's icon.
    if (picture == SP_ToolBarHorizontalExtensionButton)
        return QIcon(standardPixmap(picture, option, widget));
    return QProxyStyle::standardIcon(picture, option, widget);
}
