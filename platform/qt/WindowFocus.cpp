// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowFocus.h"

#include <QWidget>

bool IsShown(const QWidget *window)
{
    // Null counts as not shown, so callers may pass a window that is already gone.
    return window && window->isVisible() && !window->isMinimized();
}

void ReturnFocusTo(QWidget *window)
{
    if (IsShown(window))
        window->activateWindow();
}
