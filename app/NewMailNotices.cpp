// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NewMailNotices.h"

#include <algorithm>
#include <utility>

namespace {

// One title for every notification, single or summing up.
const QString kTitle = QStringLiteral("Новые письма");

}  // namespace

NewMailNotices::NewMailNotices(Show show, Schedule schedule)
    : FShow(std::move(show)), FSchedule(std::move(schedule))
{
}

void NewMailNotices::Rise(uint64_t key, const QString &name, int32_t newLetters)
{
    const auto same = std::find_if(FGathered.begin(), FGathered.end(),
                                   [key](const Risen &risen) { return risen.key == key; });
    if (same != FGathered.end()) {
        same->name = name;
        same->newLetters = newLetters;
        return;
    }
    FGathered.push_back({key, name, newLetters});
    // Only a rise into an empty gathering schedules the due call; later ones join it. Example:
    // rises for keys 5, 7, 5 within kGatherTime make one schedule and two entries, key 5 with its
    // latest count.
    if (FGathered.size() == 1)
        FSchedule([this] { ShowGathered(); });
}

void NewMailNotices::ShowGathered()
{
    // Emptied before anything is shown, so a rise during FShow starts a new gathering.
    const std::vector<Risen> gathered = std::exchange(FGathered, {});
    if (gathered.size() <= kMostSingle) {
        for (const Risen &risen : gathered)
            FShow(risen.key, kTitle, risen.name + QStringLiteral(": ") + QString::number(risen.newLetters));
        return;
    }
    // Summed in 64 bits so that many large 32-bit counts cannot overflow.
    int64_t letters = 0;
    for (const Risen &risen : gathered)
        letters += risen.newLetters;
    FShow(kSummaryKey, kTitle,
          QStringLiteral("Ящиков: %1, новых писем: %2").arg(gathered.size()).arg(letters));
}
