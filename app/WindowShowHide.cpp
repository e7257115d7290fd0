// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "platform/qt/Guarded.h"
#include "platform/qt/ModalRecall.h"
#include "platform/tray/TaskbarHint.h"

#include <QApplication>
#include <QShowEvent>
#include <QWindow>

// Showing and hiding the main window: the tray icon's click and menu item, the
// minimise button, a later start of the program or a notification asking for
// the window, and
// the taskbar setting applied whenever the window comes back.

void TForm1::TrayIcon1Click()
{
    if (windowShown) {
        windowShown = false;
        TrayIcon1->Minimize();
    } else {
        windowShown = true;
        TrayIcon1->Restore();
    }
}

void TForm1::N3Click()
{
    TrayIcon1Click();
}

// A later start of the program, or a notification's default action: without a
// tray (and with the taskbar button hidden) the first is the only way back to a
// hidden window. The window comes back as the tray icon brings it; a modal
// dialog open on it comes up over it, since it has the input.
void TForm1::ShowOnRequest()
{
    StartWatching();
    windowShown = true;
    TrayIcon1->Restore();
    RecallMinimizedModal();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TForm1::TrayIcon1Minimize()
{
    windowShown = false;
}

void TForm1::TrayIcon1Restore()
{
    ApplyTaskbarSetting();
}

void TForm1::FormShow()
{
    windowShown = true;
}

void TForm1::FormActivate()
{
    ApplyTaskbarSetting();
}

// Without a tray the taskbar button is the only way back to a minimised
// window, so it is never hidden there.
void TForm1::ApplyTaskbarSetting()
{
    FTaskbar->SetSkipTaskbar(hideTaskbarButton && FTrayHost->Present());
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !FTrayHost->Present())
        return;
    // Hidden once the state change is over, unless the window came back meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            RunGuarded([this] {
                if (!isMinimized())
                    return;
                StartWatching();
                TrayIcon1->Minimize();
            });
        },
        Qt::QueuedConnection);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FWatching && windowHandle())
        windowHandle()->installEventFilter(this);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // After the exposure's paint has reached the screen.
        QMetaObject::invokeMethod(
            this, [this] { RunGuarded([this] { StartWatching(); }); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        RunGuarded([this] { FormActivate(); });
    return QMainWindow::event(event);
}
