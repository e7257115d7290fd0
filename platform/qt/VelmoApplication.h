// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/qt/ModalRecall.h"

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QWidget>

// The application object. An exception that escapes an event handler is shown
// with its message in the error box (ShowEscapedException, Guarded.h) and the
// program goes on. Closing a box never quits the program: the last window
// closed does not end it, the main window ends it explicitly.
//
// Qt's own texts (the line edits' context menu, standard buttons) are Russian,
// like the program's, whatever the locale, when Qt's Russian translation is
// installed. A minimised modal dialog comes back at a click on any of the
// program's windows (ModalRecall).
class VelmoApplication : public QApplication {
    Q_OBJECT
public:
    VelmoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The application title: the caption of the program's message boxes.
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &title) { FTitle = title; }

    // The program's main window, which owns the message boxes shown while no
    // dialog is open; null until it is set.
    QWidget *MainWindow() const { return FMainWindow; }
    void SetMainWindow(QWidget *window) { FMainWindow = window; }

private:
    QString FTitle;
    QPointer<QWidget> FMainWindow;
    QTranslator FQtTexts;
    ModalRecall FModalRecall{X11InputExtension()};
};
