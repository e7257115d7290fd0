// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/e2e/Desktop.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a user sees and does on the desktop, through the X tools a user's
// scripts would use: xdotool for windows, keys and clicks, xwininfo for the
// window tree, ImageMagick's import for pixels. Every call runs one tool to
// its end; a failed tool run is reported with its command line and output.
namespace desktop {

using WindowId = uint32_t;

// Top-level windows that carry the process id (mapped ones only when asked).
std::vector<WindowId> WindowsOf(const Desktop &desktop, pid_t pid, bool mappedOnly);
// The window's title, UTF-8.
std::string WindowName(const Desktop &desktop, WindowId window);
// The process that owns the window, as the window says; 0 when it does not say.
pid_t WindowPid(const Desktop &desktop, WindowId window);
// True when the window and all its ancestors are mapped.
bool IsViewable(const Desktop &desktop, WindowId window);
// Every window below `window` in the window tree.
std::vector<WindowId> Descendants(const Desktop &desktop, WindowId window);
// The window that has the keyboard focus, as the window manager says.
std::optional<WindowId> ActiveWindow(const Desktop &desktop);
// The first mapped window of the process with that title.
std::optional<WindowId> FindWindow(const Desktop &desktop, pid_t pid, const std::string &name);

// Asks the window manager to activate the window.
void Activate(const Desktop &desktop, WindowId window);
// Presses and releases keys given by their X names ("Insert", "ctrl+x"), at
// the window that has the focus.
void Key(const Desktop &desktop, const std::string &keys);
// Types ASCII text at the window that has the focus.
void Type(const Desktop &desktop, const std::string &text);
// A left click at (x, y) inside the window.
void Click(const Desktop &desktop, WindowId window, int x, int y);
// The window's size.
QSize WindowSize(const Desktop &desktop, WindowId window);
// The numbers of the window's _MOTIF_WM_HINTS property (flags, functions,
// decorations, input mode, status): the frame the window asks the window
// manager for. Empty when the window has none.
std::vector<uint32_t> MotifHints(const Desktop &desktop, WindowId window);
// Asks the window manager to minimise the window, as its minimise button does.
void Minimize(const Desktop &desktop, WindowId window);

// The window's pixels as they are on the screen, saved as PNG at `path` too.
QImage Screenshot(const Desktop &desktop, WindowId window, const std::string &path);

}  // namespace desktop
