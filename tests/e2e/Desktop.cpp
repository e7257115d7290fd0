#include "tests/e2e/Desktop.h"

#include "tests/support/EventWait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <array>
#include <cerrno>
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

Desktop::Desktop(std::chrono::milliseconds limit)
{
    FDisplay = StartServer(limit);
    const Launch launch{FHome.Path(), Environment(), -1, true};
    FWindowManager = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"}, launch);
    if (!PollEvery(kPollStep, [this] { return HasWindowManager() || !FWindowManager->Running(); }, limit)
        || !FWindowManager->Running())
        throw std::runtime_error("openbox did not come up on " + FDisplay);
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
    std::array<int, 2> pipe{};
    if (pipe2(pipe.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    try {
        FServer = std::make_unique<ChildProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0",
                                     kScreen, "-nolisten", "tcp", "-noreset"},
            Launch{FHome.Path(), {}, pipe[1], true});
    } catch (...) {
        close(pipe[0]);
        close(pipe[1]);
        throw;
    }
    close(pipe[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{pipe[0], POLLIN, 0};
        if (left <= 0ms || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[16];
        const ssize_t got = read(pipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(pipe[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not report its display");
    return ":" + number.substr(0, number.find('\n'));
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
