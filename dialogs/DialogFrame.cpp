// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/DialogFrame.h"

#include "platform/qt/DesktopFont.h"

#include <QDialog>
#include <QScreen>
#include <QStyle>

void SetDialogFrame(QDialog &dialog, const QString &caption, int clientWidth, int clientHeight)
{
    // CustomizeWindowHint makes Qt show only the hints listed, so leaving out the minimise,
    // maximise and context-help hints removes those buttons.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(caption);
    // Minimum and maximum both become this client size, so the border cannot be dragged.
    dialog.setFixedSize(clientWidth, clientHeight);
    dialog.setFont(DesktopFont());
}

void CentreOnDesktop(QDialog &dialog)
{
    // The screen's available geometry leaves out panels.
    dialog.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, dialog.size(),
                                           dialog.screen()->availableGeometry()));
}
