// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QMainWindow;

// The floor of the program's main window: the same Qt widgets and nothing
// else. A QMainWindow with the program's menu bar (its menus and items, with
// their texts and shortcuts, no pictures), a five-column QTableWidget with
// `rows` data rows whose cells hold what a checked mailbox's row shows, and a
// status bar with the program's four panels. No threads, no files, no tray,
// no style, fonts or palette of its own.
std::unique_ptr<QMainWindow> MakeFloorWindow(int rows);
