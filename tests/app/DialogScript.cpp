// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/DialogScript.h"

#include <QApplication>

#include <gtest/gtest.h>

DialogScript::DialogScript()
{
    // A 1 ms timer keeps firing inside nested modal loops, so Poll still runs while a dialog's
    // exec blocks the test.
    FTimer.setInterval(1);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
}

DialogScript &DialogScript::Then(QWidget &dialog, std::function<void()> step)
{
    FSteps.push_back({&dialog, std::move(step)});
    return *this;
}

void DialogScript::Poll()
{
    // Only the front step may run. A later step whose dialog is already modal waits its turn.
    if (FSteps.empty() || QApplication::activeModalWidget() != FSteps.front().dialog)
        return;
    // The step is copied and popped before it runs, so a step that opens another dialog lets Poll
    // reach the next step.
    const Step step = FSteps.front();
    FSteps.pop_front();
    step.run();
}

void TriggerWithWatchdog(QAction *item, std::chrono::milliseconds limit)
{
    QTimer watchdog;
    // The timer repeats every `limit`, so each modal window left open is closed in turn while
    // trigger blocks.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *open = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a modal window was left open";
            open->close();
        }
    });
    watchdog.start(limit);
    item->trigger();
}
