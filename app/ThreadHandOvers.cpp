// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/StringGrid.h"
#include "app/TimeText.h"
#include "app/WindowLayout.h"

#include <string>

// A check thread's row, run on the GUI thread. Column by column from the time
// to the name, so the name comes last.
void TForm1::SyncRow(int32_t row, const std::string &status, int32_t newCount, int32_t count,
                     const std::string &namemail)
{
    StringGrid1->SetCells(kTimeColumn, row, LongTimeText(FOptions.clock()));
    StringGrid1->SetCells(kStatusColumn, row, status);
    StringGrid1->SetCells(kNewLettersColumn, row, std::to_string(newCount));
    StringGrid1->SetCells(kLettersColumn, row, std::to_string(count));
    StringGrid1->SetCells(kNameColumn, row, namemail);
    if (const int index = IndexOfRow(row); index >= 0)
        NoteNewLetters(*mailList[static_cast<size_t>(index)], newCount, namemail);
}
