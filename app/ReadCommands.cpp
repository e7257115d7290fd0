// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/MailboxOptions.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "platform/IniFile.h"

// The commands that reach the check threads: check now, and mark as read.
// A thread in the middle of a check keeps the mark for the check's end; the
// entry, its options file and its row then follow the thread's hand-overs
// (LetterMarked, the row and the totals).

void TForm1::ItemCheckNowClick()
{
    if (threadList *entry = SelectedEntry())
        entry->thread->CheckNow();
}

void TForm1::ItemCheckAllClick()
{
    if (mailCount == 0)
        return;
    for (const std::unique_ptr<threadList> &entry : mailList)
        entry->thread->CheckNow();
}

void TForm1::ItemReadLetterClick()
{
    threadList *selected = SelectedEntry();
    if (!selected)
        return;
    threadList &entry = *selected;
    if (!entry.thread->MarkRead())
        return;  // made when the running check ends
    ShowMarkedRead(entry);
    StringGrid1->viewport()->update();
    WriteLetter(entry);
    UpdateTotals();
}

// A refused write ends the command where it stands: the mailboxes after it
// stay unmarked and the table is not recounted.
void TForm1::ItemReadLetterAllClick()
{
    if (mailCount == 0)
        return;
    for (const std::unique_ptr<threadList> &entry : mailList) {
        if (!entry->thread->MarkRead())
            continue;  // made when the running check ends
        ShowMarkedRead(*entry);
        WriteLetter(*entry);
    }
    StringGrid1->viewport()->update();
    UpdateTotals();
}

// The entry's thread has marked its letters read: the entry takes the newest
// letter, and its row shows no new letters (so the next letter to come counts
// as a rise again).
void TForm1::ShowMarkedRead(threadList &entry)
{
    entry.info.letter = entry.thread->CurrentLetter();
    if (entry.state == CheckState::kNewLetters)
        entry.state = CheckState::kChecked;
    StringGrid1->SetCells(kNewLettersColumn, entry.row, "0");
    entry.newLetters = 0;
}

void TForm1::WriteLetter(const threadList &entry) const
{
    IniFile ini = OptionsFileIn(entry.folder);
    ::WriteLetter(ini, entry.info.letter);
}
