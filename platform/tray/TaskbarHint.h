// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QEvent;
class QWidget;

// Sets or clears the window manager state _NET_WM_STATE_SKIP_TASKBAR of a
// top-level window on X11, which takes its button off the taskbar while the
// window itself stays visible. A window not yet created is left alone (the
// state is then set when it is shown, see TaskbarHint). Without X11 (Wayland,
// offscreen) it does nothing.
void SetSkipTaskbar(QWidget *window, bool skip);

// Keeps a top-level window's taskbar button hidden or shown, and its request
// for the user's attention (_NET_WM_STATE_DEMANDS_ATTENTION: the taskbar
// button flashes). Both are applied at once and again every time the window
// is shown, before it is mapped, so they survive hiding to the tray. Without
// X11 the taskbar setting is kept and has no effect, and the request for
// attention is Qt's own alert, which the desktop ends when the window is used.
class TaskbarHint : public QObject {
    Q_OBJECT
public:
    explicit TaskbarHint(QWidget *window);  // becomes a child of the window

    void SetSkipTaskbar(bool skip);
    bool SkipTaskbar() const;
    void SetDemandsAttention(bool demand);
    bool DemandsAttention() const;
    // Asks for the user's attention once more, even when it is asked for
    // already: the desktop drops a request once the window has been used,
    // and a new reason to look wants a new request. DemandsAttention() is
    // true afterwards.
    void AskForAttentionAgain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
    bool FSkip = false;
    bool FAttention = false;
};
