// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/wayland/WaylandDesktop.h"

#include "tests/support/EventWait.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// A single tool run; only a hung one takes this long.
constexpr auto kToolLimit = 60s;
// How long waybar may take to end once sway has gone.
constexpr auto kBarGrace = 5s;
// Between two looks at a desktop piece that is coming up.
constexpr auto kPollStep = 50ms;
// The output: room for the main window below the bar.
constexpr int kWidth = 1024;
// Passed to sway as the mode of its only output, so the whole layout is 1024 x 768 and the virtual
// pointer covers the same area.
constexpr int kHeight = 768;
// Written into waybar's "height", so the bar fills rows 0 to 39 and windows start below it;
// BarHeight reports this value.
constexpr int kBarHeight = 40;
// The tray's pictures at the size the program draws them, so that the bar
// shows them pixel for pixel.
constexpr int kTrayIconSize = 32;
// Who runs the desktop when the test runs as root.
constexpr const char *kUnprivilegedUser = "nobody";

// waybar's tray takes this bus name; its appearance tells that the tray is up, and its owner's
// process is taken as waybar.
constexpr const char *kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char *kNotificationService = "org.freedesktop.Notifications";

std::string SwayConfig()
{
    // Disables Xwayland, sizes the headless output, e.g. "output HEADLESS-1 resolution 1024x768",
    // and makes sway start waybar in place of its own bar.
    return "xwayland disable\n"
           "output HEADLESS-1 resolution " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "\n"
           "bar {\n"
           "  position top\n"
           "  swaybar_command waybar\n"
           "}\n";
}

std::string WaybarConfig()
{
    // waybar's JSON: a bar on top holding only the tray module on the right, e.g. "icon-size": 32
    // with 8 pixels between icons.
    return "{\n"
           "  \"position\": \"top\",\n"
           "  \"height\": " + std::to_string(kBarHeight) + ",\n"
           "  \"modules-right\": [\"tray\"],\n"
           "  \"tray\": {\"icon-size\": " + std::to_string(kTrayIconSize) + ", \"spacing\": 8}\n"
           "}\n";
}

// The first socket in `folder` whose name starts with `prefix`; empty when none.
std::string SocketIn(const std::string &folder, const std::string &prefix)
{
    std::error_code error;
    // The error_code overload means a missing or unreadable folder gives no entries instead of
    // throwing, so the caller just sees an empty result and polls again.
    for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
        // rfind at position 0 tests for a prefix; the socket test passes over any plain file
        // sharing that prefix.
        if (entry.path().filename().string().rfind(prefix, 0) == 0 && entry.is_socket(error))
            return entry.path().string();
    }
    return {};
}

}  // namespace

// Order matters: the subreaper is set before sway can orphan waybar, the user is known before
// folders are handed over, the files exist before GiveToUser walks them, and the bus runs before
// sway because Environment carries its address.
WaylandDesktop::WaylandDesktop(std::chrono::milliseconds limit)
{
    // sway starts waybar as an orphan; it becomes this process's child.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        throw std::runtime_error("cannot become a subreaper");
    // Only root switches user; otherwise every piece runs with the test's own effective ids.
    FSwitchUser = geteuid() == 0;
    if (FSwitchUser) {
        const passwd *user = getpwnam(kUnprivilegedUser);
        if (!user)
            throw std::runtime_error(std::string("no user ") + kUnprivilegedUser);
        FUid = user->pw_uid;
        FGid = user->pw_gid;
    } else {
        FUid = geteuid();
        FGid = getegid();
    }
    // Creates the folder first, because Write only puts a file into it.
    std::filesystem::create_directories(FHome.File(".config/waybar"));
    FHome.Write(".config/waybar/config", WaybarConfig());
    FHome.Write("sway.config", SwayConfig());
    GiveToUser(FHome.Path());
    GiveToUser(FRuntime.Path());
    GiveToUser(FShots.Path());
    StartBus(limit);
    StartCompositor(limit);
}

// Reverse of the start: the pointer drops its connection while sway still runs, waybar is reaped
// only after sway is gone because it ends with sway's connection, and the bus goes last since all
// of them use it.
WaylandDesktop::~WaylandDesktop()
{
    // Clients first, the bus last.
    FPointer.reset();
    FNotifications.reset();
    FCompositor.reset();
    ReapBar();
    FBus.reset();
}

void WaylandDesktop::ReapBar()
{
    if (FBarPid <= 0)
        return;
    // A pidfd becomes readable once the process ends; when one cannot be opened, the bar is
    // neither waited for nor killed.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, FBarPid, 0));
    if (ended < 0)
        return;
    pollfd readable{ended, POLLIN, 0};
    // Waits up to kBarGrace, 5000 ms; a timeout or a poll error kills the bar outright.
    if (poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(kBarGrace).count())) <= 0)
        kill(FBarPid, SIGKILL);
    close(ended);
    // Reaps the bar, which is this process's child through the subreaper, retrying when a signal
    // interrupts waitpid.
    while (waitpid(FBarPid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

int WaylandDesktop::Width() { return kWidth; }
int WaylandDesktop::Height() { return kHeight; }
int WaylandDesktop::BarHeight() { return kBarHeight; }

void WaylandDesktop::GiveToUser(const std::string &path) const
{
    if (!FSwitchUser)
        return;
    // The top path is changed with chown, its contents with lchown, so links below it change owner
    // themselves and their targets stay as they are.
    if (chown(path.c_str(), FUid, FGid) != 0)
        throw std::runtime_error("cannot hand " + path + " to the desktop's user");
    if (!std::filesystem::is_directory(path))
        return;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(path)) {
        if (lchown(entry.path().c_str(), FUid, FGid) != 0)
            throw std::runtime_error("cannot hand " + entry.path().string() + " to the desktop's user");
    }
}

std::vector<std::string> WaylandDesktop::AsUser(const std::vector<std::string> &argv) const
{
    if (!FSwitchUser)
        return argv;
    // The change of user clears the parent-death signal; setpriv sets it again.
    std::vector<std::string> line = {"setpriv", "--reuid=" + std::to_string(FUid), "--regid=" + std::to_string(FGid),
                                     "--clear-groups", "--pdeathsig", "TERM", "--"};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

std::map<std::string, std::string> WaylandDesktop::Environment() const
{
    // Starts from the client variables for the desktop's own folders and adds SWAYSOCK so swaymsg
    // finds sway; both socket variables are empty until StartCompositor has found them.
    std::map<std::string, std::string> variables = ClientEnvironment(FHome.Path(), FRuntime.Path());
    variables["XDG_CONFIG_HOME"] = FHome.File(".config");
    variables["SWAYSOCK"] = FSwaySocket;
    return variables;
}

std::map<std::string, std::string> WaylandDesktop::ClientEnvironment(const std::string &home,
                                                                     const std::string &runtime) const
{
    return {
        {"HOME", home},
        {"XDG_RUNTIME_DIR", runtime},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        // A path: the socket lives in the compositor's runtime folder.
        {"WAYLAND_DISPLAY", FWaylandSocket},
        {"DBUS_SESSION_BUS_ADDRESS", FBusAddress},
        // Nothing of an X display the test may have.
        {"DISPLAY", ""},
        {"XAUTHORITY", ""},
        // GTK programs (waybar) would otherwise look for an accessibility bus.
        {"NO_AT_BRIDGE", "1"},
    };
}

void WaylandDesktop::StartBus(std::chrono::milliseconds limit)
{
    // The bus daemon is launched through AsUser, so it runs as the desktop's user like the clients
    // that connect to it.
    FBus = std::make_unique<PrivateBus>(limit, [this](const std::vector<std::string> &argv) { return AsUser(argv); });
    FBusAddress = FBus->Address();
}

void WaylandDesktop::StartCompositor(std::chrono::milliseconds limit)
{
    Launch launch{FHome.Path(), Environment(), -1, true};
    // Blanks the socket variables so sway makes its own sockets; headless, pixman and no libinput
    // devices let it run without a GPU or input hardware.
    launch.environment["WAYLAND_DISPLAY"] = "";
    launch.environment["SWAYSOCK"] = "";
    launch.environment["WLR_BACKENDS"] = "headless";
    launch.environment["WLR_RENDERER"] = "pixman";
    launch.environment["WLR_LIBINPUT_NO_DEVICES"] = "1";
    FCompositor = std::make_unique<ChildProcess>(AsUser({"sway", "-c", FHome.File("sway.config")}), launch);
    // Polls until both sockets are in the runtime folder or sway has ended; the extra Running
    // check afterwards tells a death apart from success.
    if (!PollEvery(kPollStep, [&] {
            FWaylandSocket = SocketIn(FRuntime.Path(), "wayland-");
            FSwaySocket = SocketIn(FRuntime.Path(), "sway-ipc.");
            return (!FWaylandSocket.empty() && !FSwaySocket.empty()) || !FCompositor->Running();
        }, limit) || !FCompositor->Running())
        throw std::runtime_error("sway did not come up");
    // The pointer can connect only now that the Wayland socket's path is known.
    FPointer = std::make_unique<VirtualPointer>(FWaylandSocket, kWidth, kHeight, limit);
    // Ready once waybar owns the watcher name; a sway that dies in the meantime ends the wait
    // early and throws.
    if (!PollEvery(kPollStep, [&] { return BusHasName(kWatcher) || !FCompositor->Running(); }, limit)
        || !FCompositor->Running())
        throw std::runtime_error("waybar's tray did not come up");
    // Asked only after the watcher name exists, since the bus reports the process of the name's
    // owner.
    FBarPid = AskBarPid();
}

bool WaylandDesktop::BusHasName(const std::string &name) const
{
    const CommandResult result = Run({"busctl", "--user", "--acquired", "list"});
    // The space after the name keeps a longer name that merely begins with it from matching a line
    // of busctl's listing.
    return result.Succeeded() && result.output.find(name + " ") != std::string::npos;
}

pid_t WaylandDesktop::AskBarPid() const
{
    // "u 1234"
    const CommandResult result = Run({"busctl", "--user", "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s", kWatcher});
    std::istringstream in(result.output);
    std::string type;
    pid_t pid = 0;
    // The reply is the type letter then the number, e.g. "u 1234" gives 1234; any other shape
    // throws.
    if (!result.Succeeded() || !(in >> type >> pid))
        throw std::runtime_error("no process owns the tray watcher: " + result.errors);
    return pid;
}

CommandResult WaylandDesktop::Run(const std::vector<std::string> &argv) const
{
    // Tools run as the desktop's user with SWAYSOCK set and are killed after kToolLimit, 60 s.
    return RunCommand(AsUser(argv), Launch{FHome.Path(), Environment(), -1, false}, kToolLimit);
}

QImage WaylandDesktop::Screenshot(const std::string &path) const
{
    // grim writes where the desktop's user may write; the test keeps a copy.
    const std::string taken = FShots.File("screen.png");
    const CommandResult result = Run({"grim", taken});
    if (!result.Succeeded())
        throw std::runtime_error("grim failed: " + result.errors);
    // Overwriting lets a test save several shots to the same path.
    std::filesystem::copy_file(taken, path, std::filesystem::copy_options::overwrite_existing);
    // The image is read from the caller's copy, so a file that fails to load there throws.
    QImage image(QString::fromStdString(path));
    if (image.isNull())
        throw std::runtime_error("cannot read the screenshot " + path);
    return image;
}

std::string WaylandDesktop::Tree() const
{
    const CommandResult result = Run({"swaymsg", "-r", "-t", "get_tree"});
    if (!result.Succeeded())
        throw std::runtime_error("swaymsg get_tree failed: " + result.errors);
    return result.output;
}

void WaylandDesktop::Click(int x, int y)
{
    FPointer->Click(x, y);
}

void WaylandDesktop::StartNotifications(std::chrono::milliseconds limit)
{
    // mako runs as the desktop's user and is ready once it holds the notification service's name
    // on the bus.
    FNotifications = std::make_unique<ChildProcess>(AsUser({"mako"}), Launch{FHome.Path(), Environment(), -1, true});
    if (!PollEvery(kPollStep, [&] { return BusHasName(kNotificationService) || !FNotifications->Running(); }, limit)
        || !FNotifications->Running())
        throw std::runtime_error("mako did not come up");
}

std::string WaylandDesktop::Notifications() const
{
    const CommandResult result = Run({"makoctl", "list"});
    // A failing makoctl gives an empty string instead of an exception, so callers can poll this
    // while mako starts or stops.
    return result.Succeeded() ? result.output : std::string();
}
