// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/MessageBox.h"

#include "platform/qt/VelmoApplication.h"
#include "platform/qt/WindowFocus.h"

#include <QMessageBox>
#include <QPointer>

namespace {

VelmoApplication *Application()
{
    // Null when no application object exists or it is not a VelmoApplication; the callers below
    // handle that.
    return qobject_cast<VelmoApplication *>(QCoreApplication::instance());
}

QString ApplicationTitle()
{
    VelmoApplication *app = Application();
    return app ? app->Title() : QString();
}

// Right after a dialog has closed no window may be active yet: the main
// window is the owner then.
QWidget *BoxOwner()
{
    VelmoApplication *app = Application();
    // The order sets the priority: an open modal dialog, then the active window, then the main
    // window. Null, hidden and minimised candidates are passed over.
    for (QWidget *window : {QApplication::activeModalWidget(), QApplication::activeWindow(),
                            app ? app->MainWindow() : nullptr}) {
        if (IsShown(window))
            return window;
    }
    return nullptr;
}

void RunMessageBox(QMessageBox::Icon icon, const QString &text)
{
    // A QPointer reads as null if the owner is deleted during the box's modal loop, and
    // ReturnFocusTo then does nothing.
    const QPointer<QWidget> owner = BoxOwner();
    {
        QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, owner);
        // Plain text keeps Qt from treating a message that looks like markup as rich text.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    // The box's scope has ended here, so the focus goes back only once the box is gone.
    ReturnFocusTo(owner);
}

}  // namespace

void ShowMessage(const QString &text)
{
    RunMessageBox(QMessageBox::NoIcon, text);
}

void ShowErrorMessage(const QString &text)
{
    RunMessageBox(QMessageBox::Critical, text);
}
