// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/UnitVelmo.h"
#include "platform/clock/WallClockWatch.h"
#include "platform/network/Reachability.h"
#include "platform/session/SleepWatch.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>

// What the main window's check threads do around a sleep of the machine and
// a return of the network:
// - the machine is about to sleep: no check starts (one running finishes);
// - it has woken: after the settle (time for the network to come back) the
//   mailboxes not due go on waiting as before, and those whose wait ran out
//   meanwhile check one by one in row order, the stagger apart; a new sleep
//   on the way holds them all again;
// - the network is back: every mailbox whose last check failed for want of
//   it checks at once (while held: as soon as the hold ends);
// - the wall clock was set: the waits work their ends out anew (they keep
//   them on the wall clock, see BootStepClock).
class SleepAndNetwork : public QObject {
public:
    SleepAndNetwork(TForm1 &form, std::chrono::milliseconds settle, std::chrono::milliseconds stagger);

private:
    void SleepComing();
    void Resumed();
    void Settled();
    void ReleaseNextDue();
    void NetworkBack();
    void WallClockSet();
    // The mailbox whose thread has this id; nullptr once it was deleted.
    TForm1::threadList *EntryOf(uint32_t threadId) const;

    TForm1 &FForm;
    const std::chrono::milliseconds FStagger;
    SleepWatch FSleep;
    Reachability FNetwork;
    WallClockWatch FWallClock;
    QTimer FSettle;
    QTimer FNextDue;
    std::deque<uint32_t> FDue;  // threads of due mailboxes still held, in row order
};
