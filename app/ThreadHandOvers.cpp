#include "app/UnitVelmo.h"

#include "app/StringGrid.h"
#include "app/TimeText.h"
#include "app/WindowLayout.h"
#include "platform/qt/Guarded.h"

#include <string>

// What the check threads hand over, run on the GUI thread from the hand-over
// pump's slot, so each is guarded like any handler reached from Qt.

void TForm1::SyncState(uint32_t threadId, int32_t state)
{
    RunGuarded([&] { SetThreadState(threadId, static_cast<CheckState>(state)); });
}

// Column by column from the time to the name, so the name comes last.
void TForm1::SyncRow(int32_t row, const std::string &status, int32_t newCount, int32_t count,
                     const std::string &namemail)
{
    RunGuarded([&] {
        StringGrid1->SetCells(kTimeColumn, row, LongTimeText(FOptions.clock()));
        StringGrid1->SetCells(kStatusColumn, row, status);
        StringGrid1->SetCells(kNewLettersColumn, row, std::to_string(newCount));
        StringGrid1->SetCells(kLettersColumn, row, std::to_string(count));
        StringGrid1->SetCells(kNameColumn, row, namemail);
    });
}

void TForm1::SyncTotals()
{
    RunGuarded([this] { UpdateTotals(); });
}
