// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/ModalBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>

ModalBoxWatcher::ModalBoxWatcher(std::function<void(QMessageBox &)> whileOpen)
    : FWhileOpen(std::move(whileOpen))
{
    // A one-millisecond interval keeps polling while a box's own modal loop runs, so each box is
    // caught soon after it shows.
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

void ModalBoxWatcher::Poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    FBoxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                      box->parentWidget()});
    // The hook runs before the click, while the box is still open.
    if (FWhileOpen)
        FWhileOpen(*box);
    // Clicking OK closes the box, so a later tick does not record it again.
    box->button(QMessageBox::Ok)->click();
}
