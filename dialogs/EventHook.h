// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QEvent>

#include <functional>

class QWidget;

// Handlers on a widget's events, run before the widget itself sees the event,
// as a form's OnClick, OnMouseEnter or OnKeyPress handlers run. Each hook
// lives as long as its widget. An exception that escapes a handler is shown
// in the error box (Guarded.h) and the event is not dropped.

// `handler` runs for every event of `type` that reaches `widget`; when it
// returns true the event is dropped.
void HookEvent(QWidget *widget, QEvent::Type type, std::function<bool(QEvent &)> handler);

// A click: the left button released over the widget it was pressed on.
void OnClick(QWidget *widget, std::function<void()> handler);

// `handler` sees every character typed into the widget and returns false to
// discard it before it reaches the widget (a key press whose text holds a
// discarded character is dropped whole). A typed character is what a key
// press types, Control with a letter typing its control character (Ctrl+V
// is 0x16), Backspace typing 8 (127 with Control). Keys that type nothing
// (arrows, Delete) and the keys a dialog takes for itself (Tab, Enter,
// Escape) pass unseen, and so does text that reaches the widget another way,
// such as a paste through its context menu.
void OnCharTyped(QWidget *widget, std::function<bool(QChar)> handler);
