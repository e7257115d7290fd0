// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The columns of the mailbox table and the panels of the status bar below it.

enum TableColumn : int {
    kNameColumn = 0,        // the mailbox's name
    kLettersColumn = 1,     // letters in the maildrop
    kNewLettersColumn = 2,  // new letters
    kStatusColumn = 3,      // "Проверен", "Проверка" or "Ошибка: <code>"
    kTimeColumn = 4,        // the time of the last report
};

enum StatusPanel : int {
    kTotalPanel = 0,       // "Всего: <letters>"
    kNewPanel = 1,         // "Новых: <new letters>"
    kErrorsPanel = 2,      // "Ошибок: <failed mailboxes>"
    kResultPanel = 3,      // the current row's result text
};
