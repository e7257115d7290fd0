// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/dialogs/ModalRun.h"

#include "dialogs/ModalForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QWindow>

#include <chrono>
#include <utility>

#include <gtest/gtest.h>

namespace {

constexpr std::chrono::milliseconds kBound{20000};

}  // namespace

ModalRun RunModal(ModalForm &dialog, const std::function<void()> &script)
{
    bool closedByScript = false;
    QTimer::singleShot(0, &dialog, [&] {
        script();
        closedByScript = !dialog.isVisible();
        if (!closedByScript)
            dialog.hide();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        ADD_FAILURE() << "the modal run did not end";
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->hide();
    });
    bound.start(kBound);
    const int result = dialog.ShowModal();
    return {result, closedByScript};
}

void RequestClose(QWidget &window)
{
    QCloseEvent close;
    QCoreApplication::sendEvent(window.windowHandle(), &close);
}

MessageBoxAnswerer::MessageBoxAnswerer()
{
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

QStringList MessageBoxAnswerer::TakeTexts()
{
    return std::exchange(FTexts, {});
}

QList<QMessageBox::Icon> MessageBoxAnswerer::TakeIcons()
{
    return std::exchange(FIcons, {});
}

void MessageBoxAnswerer::Poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    FTexts.push_back(box->text());
    FIcons.push_back(box->icon());
    box->button(QMessageBox::Ok)->click();
}
