// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/Guarded.h"

#include "platform/qt/MessageBox.h"

#include <QScopedValueRollback>
#include <QString>

namespace {

// Whether an error box is open. Error boxes are shown on the GUI thread only.
bool errorBoxOpen = false;

}  // namespace

void ShowEscapedException(std::exception_ptr error)
{
    // Errors raised while a box is open (by events handled in its modal loop)
    // are dropped: at most one error box is open at a time.
    if (errorBoxOpen)
        return;
    QString message;
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception &escaped) {
        message = QString::fromUtf8(escaped.what());
    } catch (...) {
        // Anything else is shown with an empty message.
    }
    const QScopedValueRollback<bool> boxOpen(errorBoxOpen, true);
    ShowErrorMessage(message);
}
