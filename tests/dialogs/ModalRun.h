// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class ModalForm;
class QWidget;

// Shows `dialog` with ShowModal and runs `script` inside its modal loop.
// `closedByScript` tells whether the script closed the dialog; one it left
// open is hidden afterwards. A run still going after a bound (a test that
// hangs) is ended by hiding every modal window.
struct ModalRun {
    int result;
    bool closedByScript;
};
ModalRun RunModal(ModalForm &dialog, const std::function<void()> &script);

// Closes a window the way the window system asks for it: the title bar's
// close box and Alt+F4 both end up as this request.
void RequestClose(QWidget &window);

// While it lives, answers every modal message box with OK and records its
// text and icon.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();

    // The texts of the boxes answered since the last call.
    QStringList TakeTexts();
    // The icons of the boxes answered since the last call.
    QList<QMessageBox::Icon> TakeIcons();

private:
    void Poll();

    QStringList FTexts;
    QList<QMessageBox::Icon> FIcons;
    QTimer FTimer;
};
