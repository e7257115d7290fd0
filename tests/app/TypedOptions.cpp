// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/TypedOptions.h"

#include "dialogs/UnitOptMail.h"

#include <QLineEdit>

#include <utility>

void Type(TFrmOption &dialog, const Typed &typed)
{
    // Edit7 holds the name; Edit1 to Edit5 hold the host through the interval.
    const std::pair<QLineEdit *, const std::optional<QString> *> fields[] = {
        {dialog.Edit7, &typed.name}, {dialog.Edit1, &typed.host},     {dialog.Edit2, &typed.port},
        {dialog.Edit3, &typed.user}, {dialog.Edit4, &typed.password}, {dialog.Edit5, &typed.interval},
    };
    for (const auto &[field, text] : fields) {
        // A field left as nullopt keeps the dialog's current text.
        if (*text)
            field->setText(**text);
    }
}
