// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/StandInTrayHost.h"

// Starts with the presence the test chooses; the constructor emits no signal, so only a later
// SetPresent call reports anything to the window.
StandInTrayHost::StandInTrayHost(bool present, QObject *parent) : TrayHost(parent), FPresent(present)
{
}

void StandInTrayHost::SetPresent(bool present)
{
    // A repeated value returns here, so PresenceChanged is emitted only when the presence really
    // flips.
    if (present == FPresent)
        return;
    FPresent = present;
    emit PresenceChanged(present);
}
