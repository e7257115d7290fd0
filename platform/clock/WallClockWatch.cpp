// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock/WallClockWatch.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>

WallClockWatch::WallClockWatch(QObject *parent)
    : QObject(parent), FTimer(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (FTimer < 0)
        return;
    if (!Arm()) {
        close(FTimer);
        FTimer = -1;
        return;
    }
    FNotifier = new QSocketNotifier(FTimer, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &WallClockWatch::Readable);
}

WallClockWatch::~WallClockWatch()
{
    delete FNotifier;
    if (FTimer >= 0)
        close(FTimer);
}

// A timer at the end of time that is cancelled when the clock is set: its
// descriptor turns readable then, and never for the timer itself.
bool WallClockWatch::Arm()
{
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return timerfd_settime(FTimer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

// A read of a cancelled timer fails with ECANCELED; arming it again clears that.
void WallClockWatch::Readable()
{
    uint64_t expirations = 0;
    if (read(FTimer, &expirations, sizeof expirations) < 0 && errno != ECANCELED)
        return;
    Arm();
    emit Set();
}
