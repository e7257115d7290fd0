// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// The notifications of new letters. The rises of the mailboxes' new letters
// are gathered for a moment from the first one on: when that time is over,
// a few mailboxes get a notification each, "<name>: <new letters>", and more
// get one notification that sums them up, so that a start (or any moment)
// that finds new letters in many mailboxes at once shows one notification
// instead of a flood of them.
class NewMailNotices {
public:
    // How long after a first rise the others are gathered with it.
    static constexpr std::chrono::milliseconds kGatherTime{1000};
    // At most this many mailboxes of one gathering get a notification each.
    static constexpr size_t kMostSingle = 3;
    // The key of the notification that sums up: above the mailboxes' keys,
    // which are their check threads' 32-bit ids.
    static constexpr uint64_t kSummaryKey = uint64_t{1} << 32;

    // Shows a notification for a key, replacing the key's earlier one
    // (DesktopNotifications::Show).
    using Show = std::function<void(uint64_t key, const QString &summary, const QString &body)>;
    // Has `due` called once, when the gathering time is over: a single-shot
    // timer of kGatherTime in the program.
    using Schedule = std::function<void(std::function<void()> due)>;

    NewMailNotices(Show show, Schedule schedule);

    // The mailbox of the key, named `name`, now has more new letters than
    // before: `newLetters`. A mailbox that rises again while gathered
    // counts once, with its latest new letters.
    void Rise(uint64_t key, const QString &name, int32_t newLetters);

private:
    struct Risen {
        uint64_t key;
        QString name;
        int32_t newLetters;
    };

    // The gathering is over: its notifications are shown.
    void ShowGathered();

    const Show FShow;
    const Schedule FSchedule;
    std::vector<Risen> FGathered;  // in the order of their first rise
};
