// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/VirtualPointer.h"

#include <QImage>

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A Wayland desktop of the test's own: a private session bus, sway on its
// headless backend (no GPU, no input devices) with waybar as its bar holding a
// tray (the StatusNotifierItem watcher and host), a virtual pointer to click
// with, and on request mako as notification daemon.
//
// sway will not run as root, so when the test runs as root the desktop, its
// tools and the programs started on it run as `nobody`; otherwise as the
// test's own user. That user owns the desktop's home and runtime folders.
// Every piece is ended when the object goes. waybar, which sway starts on its
// own, ends with sway's connection; the test process takes it over as its
// child (a subreaper), so it is reaped too.
class WaylandDesktop {
public:
    // Returns once the bar's tray watches for items; throws
    // std::runtime_error when a piece does not come up within `limit`.
    explicit WaylandDesktop(std::chrono::milliseconds limit);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop &) = delete;
    WaylandDesktop &operator=(const WaylandDesktop &) = delete;

    // The size of the one output.
    static int Width();
    static int Height();
    // The height of the bar along the top edge.
    static int BarHeight();

    // Hands a file or a folder, with everything below it, to the desktop's user.
    void GiveToUser(const std::string &path) const;
    // The command line that runs argv as the desktop's user; the child keeps
    // the parent-death signal across the change of user.
    std::vector<std::string> AsUser(const std::vector<std::string> &argv) const;
    // The variables a program started on this desktop gets, with its own home
    // and runtime folder: the Wayland socket, the session bus.
    std::map<std::string, std::string> ClientEnvironment(const std::string &home,
                                                         const std::string &runtime) const;

    // Runs a tool of the desktop (swaymsg, grim, makoctl) as its user to its
    // end; killed after a generous time.
    CommandResult Run(const std::vector<std::string> &argv) const;
    // The whole output as it is now, saved as PNG at `path` too.
    QImage Screenshot(const std::string &path) const;
    // The compositor's window tree (swaymsg -t get_tree), JSON.
    std::string Tree() const;
    // A left click at (x, y) of the output.
    void Click(int x, int y);

    // Starts mako and returns once it serves notifications on the bus.
    void StartNotifications(std::chrono::milliseconds limit);
    // The notifications mako shows (makoctl list), JSON; empty when it cannot say.
    std::string Notifications() const;

    // The session bus's address and the processes of the bar and the
    // compositor, for benchmarks.
    const std::string &BusAddress() const { return FBusAddress; }
    pid_t BarPid() const { return FBarPid; }
    pid_t CompositorPid() const { return FCompositor->Pid(); }

private:
    std::map<std::string, std::string> Environment() const;
    TempDir &Owned(TempDir &folder) const;
    void StartBus(std::chrono::milliseconds limit);
    void StartCompositor(std::chrono::milliseconds limit);
    bool BusHasName(const std::string &name) const;
    pid_t AskBarPid() const;
    void ReapBar();

    uid_t FUid = 0;
    gid_t FGid = 0;
    bool FSwitchUser = false;
    TempDir FHome;
    TempDir FRuntime;
    TempDir FShots;
    std::string FBusAddress;
    std::string FWaylandSocket;
    std::string FSwaySocket;
    pid_t FBarPid = 0;
    std::unique_ptr<PrivateBus> FBus;
    std::unique_ptr<ChildProcess> FCompositor;
    std::unique_ptr<ChildProcess> FNotifications;
    std::unique_ptr<VirtualPointer> FPointer;
};
