// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/MailThreadSink.h"

#include <QColor>

// The fixed colours of the main window.
namespace colours {

// The table's header row and the status bar.
inline constexpr QColor kSkyBlue(166, 202, 240);
// The table's background: data cells that are not selected and the empty
// area. It stands in for the desktop colour of an inactive caption's text.
inline constexpr QColor kTableBackground(216, 228, 248);
// The fill of the selected row.
inline constexpr QColor kSelectedFill(0, 0, 255);

// Row text by the mailbox's state, for a row that is not selected and for the
// selected one.
constexpr QColor StateText(CheckState state, bool selected)
{
    switch (state) {
    case CheckState::kFailed: return selected ? QColor(255, 195, 177) : QColor(255, 0, 0);
    case CheckState::kNewLetters: return selected ? QColor(155, 255, 169) : QColor(31, 131, 1);
    case CheckState::kChecked: break;
    }
    return selected ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

}  // namespace colours
