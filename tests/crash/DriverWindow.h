// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/UnitVelmo.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"

#include <functional>

// The main window over the settings folder of the current directory, with the
// dialogs of its commands. Each check thread checks once at start (the crash
// tests' ports refuse at once) and then waits for steps that never come: after
// that first check every mark as read is taken, and no check follows an edit.
// The window has a tray whatever the desktop, and its autostart folder is
// "config/autostart" in the current directory.
struct DriverWindow {
    DriverWindow();

    // Runs the edit command on a row, its settings dialog filled by `fill`
    // and saved; false when the dialog did not open.
    bool Edit(int row, const std::function<void(TFrmOption &dialog)> &fill);

    TForm1 form;
    TFrmOption frmOption;
    TFrmAbout frmAbout;
    TFrmGlobOpt frmGlobOpt;
    TFrmConfirm frmConfirm;
};
