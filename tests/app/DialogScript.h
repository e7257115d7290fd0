// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>

// Answers the program's modal dialogs as they open: each step waits until its
// dialog is the active modal window, then runs inside the dialog's modal loop
// (typing into fields, pressing a button). Steps run in the order given, one
// per showing. Message boxes are left to a ModalBoxWatcher.
class DialogScript {
public:
    DialogScript();

    DialogScript &Then(QWidget &dialog, std::function<void()> step);
    // Every step has run.
    bool Done() const { return FSteps.empty(); }

private:
    void Poll();

    struct Step {
        QPointer<QWidget> dialog;
        std::function<void()> run;
    };
    std::deque<Step> FSteps;
    QTimer FTimer;
};

// Runs a menu item as a click would. A modal window still open after `limit`
// (a script step that never ran) is closed and reported as a test failure, so
// the test fails instead of hanging.
void TriggerWithWatchdog(QAction *item, std::chrono::milliseconds limit);
