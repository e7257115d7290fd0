// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QDialog;

// The frame every dialog of the program has: a fixed-size dialog border with
// a caption and a close box, and no minimise, maximise or help button (a
// modal dialog minimised would leave the program's other windows ignoring
// input), the given client area, and the desktop font at 8 points.
void SetDialogFrame(QDialog &dialog, const QString &caption, int clientWidth, int clientHeight);

// Places the dialog's client area in the middle of the desktop (the screen's
// room left by panels), whatever window owns the dialog. Called as the dialog
// is shown, before the window system places it.
void CentreOnDesktop(QDialog &dialog);
