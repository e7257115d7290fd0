// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SleepAndNetwork.h"

#include "check/NetworkFailure.h"
#include "platform/qt/Guarded.h"

#include <memory>

void TForm1::WatchSleepAndNetwork()
{
    // Created with the form as its QObject parent, so the form deletes it; nothing else keeps the
    // pointer.
    new SleepAndNetwork(*this, FOptions.wakeSettle, FOptions.wakeStagger);
}

SleepAndNetwork::SleepAndNetwork(TForm1 &form, std::chrono::milliseconds settle,
                                 std::chrono::milliseconds stagger)
    : QObject(&form), FForm(form), FStagger(stagger)
{
    // A coarse timer may end a little early; these come once a wake.
    FSettle.setTimerType(Qt::PreciseTimer);
    FSettle.setSingleShot(true);
    FSettle.setInterval(settle);
    FNextDue.setTimerType(Qt::PreciseTimer);
    FNextDue.setSingleShot(true);
    connect(&FSleep, &SleepWatch::SleepComing, this, Guarded(this, &SleepAndNetwork::SleepComing));
    connect(&FSleep, &SleepWatch::Resumed, this, Guarded(this, &SleepAndNetwork::Resumed));
    connect(&FSettle, &QTimer::timeout, this, Guarded(this, &SleepAndNetwork::Settled));
    connect(&FNextDue, &QTimer::timeout, this, Guarded(this, &SleepAndNetwork::ReleaseNextDue));
    connect(&FNetwork, &Reachability::CameOnline, this, Guarded(this, &SleepAndNetwork::NetworkBack));
    connect(&FWallClock, &WallClockWatch::Set, this, Guarded(this, &SleepAndNetwork::WallClockSet));
}

// Also while a wake is settling, or its due mailboxes are being let go.
void SleepAndNetwork::SleepComing()
{
    // Both timers are stopped and the queue emptied before the hold, so no pending timeout
    // releases a mailbox once sleep is coming.
    FSettle.stop();
    FNextDue.stop();
    FDue.clear();
    for (const std::unique_ptr<TForm1::threadList> &entry : FForm.mailList)
        entry->thread->HoldChecks();
}

void SleepAndNetwork::Resumed()
{
    // The threads stay held until the settle ends; a second wake restarts the settle from its full
    // length.
    FSettle.start();
}

void SleepAndNetwork::Settled()
{
    for (const std::unique_ptr<TForm1::threadList> &entry : FForm.mailList) {
        // Mailboxes not due are released at once; due ones queue in mailList order.
        if (entry->thread->CheckDue())
            FDue.push_back(entry->threadId);
        else
            entry->thread->ReleaseChecks();
    }
    // The first due mailbox is released right away, the rest FStagger apart. Example: three due,
    // stagger 2 s: released at settle end, 2 s later and 4 s later.
    ReleaseNextDue();
}

void SleepAndNetwork::ReleaseNextDue()
{
    while (!FDue.empty()) {
        TForm1::threadList *entry = EntryOf(FDue.front());
        FDue.pop_front();
        // A mailbox deleted meanwhile is skipped without spending a stagger interval.
        if (!entry)
            continue;
        entry->thread->ReleaseChecks();
        break;
    }
    // Restarted only while held mailboxes remain, so the last release ends the chain.
    if (!FDue.empty())
        FNextDue.start(FStagger);
}

void SleepAndNetwork::NetworkBack()
{
    for (const std::unique_ptr<TForm1::threadList> &entry : FForm.mailList) {
        // Only failed checks whose last code counts as a network failure are retried; other
        // failures wait as before.
        if (entry->state == CheckState::kFailed && IsNetworkFailure(entry->thread->LastCode()))
            entry->thread->CheckNow();
    }
}

void SleepAndNetwork::WallClockSet()
{
    for (const std::unique_ptr<TForm1::threadList> &entry : FForm.mailList)
        entry->thread->WallClockSet();
}

TForm1::threadList *SleepAndNetwork::EntryOf(uint32_t threadId) const
{
    // Looked up by thread id rather than by a kept pointer, so a deleted entry is found missing
    // instead of being used.
    for (const std::unique_ptr<TForm1::threadList> &entry : FForm.mailList) {
        if (entry->threadId == threadId)
            return entry.get();
    }
    return nullptr;
}
