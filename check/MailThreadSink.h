// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The outcome of a mailbox's last check: the thread's state, the list
// entry's state, the colour of the table row and the input of the tray alert.
enum class CheckState : int32_t {
    kChecked = 0,     // checked, no new letters (also before the first report)
    kFailed = 1,      // the check failed
    kNewLetters = 2,  // checked, and there are new letters
};

// What a check thread hands over to the window. Every call runs on the GUI
// thread, while the check thread waits for it to finish.
class MailThreadSink {
public:
    // The result of the last check for the list entry whose thread id matches.
    virtual void SetThreadState(uint32_t threadId, CheckState state) = 0;
    // The five cells of table row `row`, written in the order column 4 (the
    // current time, from the window's own clock), 3 status, 2 new letters,
    // 1 letters, 0 name. Texts are Windows-1251 bytes.
    virtual void SyncRow(int32_t row, const std::string &status, int32_t newCount,
                         int32_t count, const std::string &namemail) = 0;
    // Recount of totals, status bar, tray tip and alert.
    virtual void UpdateTotals() = 0;
    // A mark as read asked for during a check was made as the check ended:
    // the mailbox's letter is now `letter` (Windows-1251 bytes). The check's
    // result, with the counts after the mark, follows. A sink that keeps no
    // letters has nothing to do.
    virtual void LetterMarked(uint32_t threadId, const std::string &letter)
    {
        static_cast<void>(threadId);
        static_cast<void>(letter);
    }

protected:
    ~MailThreadSink() = default;
};
