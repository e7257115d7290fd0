// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/StatusBar.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "platform/CodePage.h"
#include "platform/StrToInt.h"
#include "platform/qt/Text.h"
#include "platform/tray/TrayIcon.h"

#include <string>

namespace {

// Sums wrap around at 32 bits, as the counts they add up do.
int32_t Add(int32_t sum, int32_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(value));
}

}  // namespace

// Letters and new letters as the table shows them; errors as the entries hold them.
void TForm1::UpdateTotals()
{
    int32_t total = 0;
    int32_t fresh = 0;
    int32_t errors = 0;
    for (int row = 1; row < StringGrid1->RowCount(); ++row) {
        const std::string letters = StringGrid1->Cells(kLettersColumn, row);
        if (!letters.empty())
            total = Add(total, StrToInt(letters));
        const std::string newLetters = StringGrid1->Cells(kNewLettersColumn, row);
        if (!newLetters.empty())
            fresh = Add(fresh, StrToInt(newLetters));
    }
    for (const std::unique_ptr<threadList> &entry : mailList) {
        if (entry->state == CheckState::kFailed)
            ++errors;
    }
    SetTotalsPanels(std::to_string(total), std::to_string(fresh), std::to_string(errors));
    DecideAlert(fresh, errors);
    TrayIcon1->SetHint(FromCp1251(codepage::Cp1251("Всего писем: ") + std::to_string(total)
                                  + codepage::Cp1251("\nНовых писем: ") + std::to_string(fresh)
                                  + codepage::Cp1251("\nОшибок : ") + std::to_string(errors)));
    StringGrid1Click();
}

// The three totals panels, each its caption followed by its number (none
// before the first recount).
void TForm1::SetTotalsPanels(const std::string &total, const std::string &fresh, const std::string &errors)
{
    StatusBar1->SetPanelText(kTotalPanel, codepage::Cp1251("Всего: ") + total);
    StatusBar1->SetPanelText(kNewPanel, codepage::Cp1251("Новых: ") + fresh);
    StatusBar1->SetPanelText(kErrorsPanel, codepage::Cp1251("Ошибок: ") + errors);
}
