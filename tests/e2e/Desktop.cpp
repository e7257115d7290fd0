// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/Desktop.h"

#include "tests/support/EventWait.h"


#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// A single X tool run; only a hung one takes this long.
constexpr auto kToolLimit = 60s;
// Between two looks at a desktop piece that is coming up.
constexpr auto kPollStep = 50ms;
// The whole screen; the main window and the tray fit with room to spare.
constexpr const char *kScreen = "1024x768x24";
// The tray along the bottom right corner of the screen.
constexpr const char *kTrayWidth = "160";
constexpr const char *kTrayHeight = "32";

}  // namespace

Desktop::Desktop(std::chrono::milliseconds limit, Tray tray)
{
    FDisplay = StartServer(limit);
    const Launch launch{FHome.Path(), Environment(), -1, true};
    FWindowManager = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"}, launch);
    if (!PollEvery(kPollStep, [this] { return HasWindowManager() || !FWindowManager->Running(); }, limit)
        || !FWindowManager->Running())
        throw std::runtime_error("openbox did not come up on " + FDisplay);
    if (tray == Tray::kNone)
        return;
    FTray = std::make_unique<ChildProcess>(
        std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                 "pixel", "--width", kTrayWidth, "--heighttype", "pixel", "--height",
                                 kTrayHeight, "--SetDockType", "true"},
        launch);
    if (!PollEvery(kPollStep, [this] { return HasSystemTray() || !FTray->Running(); }, limit)
        || !FTray->Running())
        throw std::runtime_error("trayer did not take the system tray of " + FDisplay);
}

Desktop::~Desktop()
{
    // Clients first, the server last.
    FTray.reset();
    FWindowManager.reset();
    FServer.reset();
}

std::string Desktop::StartServer(std::chrono::milliseconds limit)
{
    // Xvfb picks a free display itself and writes its number into the pipe.
    ReportingChild server = StartReporting(
        [](int fd) {
            return std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fd), "-screen", "0",
                                            kScreen, "-nolisten", "tcp", "-noreset"};
        },
        Launch{FHome.Path(), {}, -1, true}, limit);
    FServer = std::move(server.process);
    return ":" + server.line;
}

std::map<std::string, std::string> Desktop::Environment() const
{
    return {
        {"DISPLAY", FDisplay},
        {"HOME", FHome.Path()},
        {"XDG_CONFIG_HOME", FHome.File(".config")},
        {"XDG_CACHE_HOME", FHome.File(".cache")},
        {"XDG_DATA_HOME", FHome.File(".local/share")},
        {"XDG_RUNTIME_DIR", FRuntime.Path()},
        // No session bus: Qt's tray icon docks into trayer the X way, and
        // nothing starts a bus of its own.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + FRuntime.File("no-bus")},
    };
}

CommandResult Desktop::Run(const std::vector<std::string> &argv) const
{
    return RunCommand(argv, Launch{FHome.Path(), Environment(), -1, false}, kToolLimit);
}

bool Desktop::HasWindowManager() const
{
    const CommandResult result = Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return result.Succeeded() && result.output.find("window id #") != std::string::npos;
}

bool Desktop::HasSystemTray() const
{
    xcb_connection_t *connection = xcb_connect(FDisplay.c_str(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const std::string name = "_NET_SYSTEM_TRAY_S0";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
            std::free(atom);
        }
    }
    xcb_disconnect(connection);
    return owned;
}
