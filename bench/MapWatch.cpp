// SPDX-License-Identifier: GPL-3.0-or-later
// Time from a program's start to its first top-level window being mapped on
// the X server named by $DISPLAY.
//
//   bench_map_watch PROGRAM [ARGS...]
//
// Watches the root window's substructure (MapNotify of every top-level
// window) before it starts the program, starts it (fork and exec), and prints
// the milliseconds from just before the fork to the arrival of the first
// MapNotify of a window that is not override-redirect (menus and tool tips
// are), then that window's width and height (under a window manager, those of
// the frame it maps). Then it ends the program (SIGTERM) and waits for it. Exit status 1
// when the program ends, or 30 seconds pass, before a window is mapped.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 50;
constexpr auto kGiveUp = std::chrono::seconds(30);
constexpr uint8_t kEventCodeMask = 0x7f;  // the top bit marks events sent by clients

struct EventFree {
    void operator()(xcb_generic_event_t *event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventFree>;

// The window of a MapNotify of a non-override-redirect window; none for any
// other event.
xcb_window_t MappedWindow(const Event &event)
{
    if ((event->response_type & kEventCodeMask) != XCB_MAP_NOTIFY)
        return XCB_WINDOW_NONE;
    const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
    return map->override_redirect ? xcb_window_t{XCB_WINDOW_NONE} : map->window;
}

struct Size {
    int width = 0;
    int height = 0;
};

// 0 × 0 when the window is already gone.
Size WindowSize(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return {};
    const Size size{geometry->width, geometry->height};
    std::free(geometry);
    return size;
}

bool ChildEnded(pid_t child)
{
    int status = 0;
    return waitpid(child, &status, WNOHANG) == child;
}

void EndChild(pid_t child)
{
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_map_watch PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench_map_watch: cannot open the display\n");
        return 2;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the selection is in force before the program starts.
    if (xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "bench_map_watch: cannot watch the root window (error %d)\n", error->error_code);
        std::free(error);
        return 2;
    }

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("bench_map_watch: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror("bench_map_watch: exec");
        _exit(127);
    }

    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (Clock::now() - start < kGiveUp) {
        while (Event event{xcb_poll_for_event(connection)}) {
            if (const xcb_window_t window = MappedWindow(event)) {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                const Size size = WindowSize(connection, window);
                std::printf("%.3f %d %d\n", ms, size.width, size.height);
                EndChild(child);
                xcb_disconnect(connection);
                return 0;
            }
        }
        if (xcb_connection_has_error(connection) || ChildEnded(child)) {
            std::fprintf(stderr, "bench_map_watch: the program ended before a window was mapped\n");
            xcb_disconnect(connection);
            return 1;
        }
        poll(&watched, 1, kPollMs);
    }
    std::fprintf(stderr, "bench_map_watch: no window mapped within 30 s\n");
    EndChild(child);
    xcb_disconnect(connection);
    return 1;
}
