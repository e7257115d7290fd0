// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Modal message boxes with an OK button, captioned with the application's
// title. A box belongs to the open modal dialog, else to the active window,
// else to the program's main window (VelmoApplication::MainWindow), whichever
// is shown first; to none when none is. It stays over that window, and that
// window gets the keyboard focus back when the box closes.

// The program's messages to the user.
void ShowMessage(const QString &text);

// An error that reached the application: the same box with the error icon.
void ShowErrorMessage(const QString &text);
