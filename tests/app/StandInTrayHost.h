// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/tray/TrayHost.h"

// A desktop's tray as the test decides: there or not from the start, and
// coming or going when the test says.
class StandInTrayHost : public TrayHost {
    Q_OBJECT
public:
    StandInTrayHost(bool present, QObject *parent);

    bool Present() const override { return FPresent; }
    // Tells the window of a change, as the desktop's watch does.
    void SetPresent(bool present);

private:
    bool FPresent;
};
