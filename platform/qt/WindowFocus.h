// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Shown on the screen and not minimised: a window that can own a dialog or a
// message box and take the keyboard focus back.
bool IsShown(const QWidget *window);

// Gives the keyboard focus back to the window that owned a dialog or message
// box that has just closed. Window managers do not always do it themselves:
// openbox moves the focus to no window at all when the owner skips the
// taskbar. A window that is hidden (in the tray) or minimised stays so.
void ReturnFocusTo(QWidget *window);
