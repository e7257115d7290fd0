// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A desktop of the test's own: an X server (Xvfb) on a display it picks
// itself, openbox as window manager and, unless asked otherwise, trayer as
// system tray, with a home folder and a runtime folder of its own in temp
// folders. All its programs are ended when the object goes.
class Desktop {
public:
    enum class Tray {
        kTrayer,  // an X11 tray, docking icons the XEmbed way
        kNone,    // no tray on the display
    };

    // Returns once the window manager runs and the tray, if any, has taken
    // the display's system tray selection; throws std::runtime_error when a
    // piece does not come up within `limit`.
    explicit Desktop(std::chrono::milliseconds limit, Tray tray = Tray::kTrayer);
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // ":<number>"
    const std::string &Display() const { return FDisplay; }
    // The variables a program started on this desktop gets: the display, and
    // home, configuration, cache and runtime folders of this desktop.
    std::map<std::string, std::string> Environment() const;
    pid_t TrayPid() const { return FTray->Pid(); }  // with a tray only

    // Runs an X tool on this display to its end; killed after a generous time.
    CommandResult Run(const std::vector<std::string> &argv) const;

private:
    std::string StartServer(std::chrono::milliseconds limit);
    bool HasWindowManager() const;
    bool HasSystemTray() const;

    TempDir FHome;
    TempDir FRuntime;
    std::string FDisplay;
    std::unique_ptr<ChildProcess> FServer;
    std::unique_ptr<ChildProcess> FWindowManager;
    std::unique_ptr<ChildProcess> FTray;
};
