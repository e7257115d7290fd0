// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray/X11Tray.h"

#include "platform/tray/Xcb.h"

#include <string>

// The screen count is the number of roots in the connection's setup, and each screen is asked for
// its own selection, such as _NET_SYSTEM_TRAY_S0 for screen 0.
bool HasX11SystemTray()
{
    xcb_connection_t *connection = X11Connection();
    if (!connection)
        return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        const xcb_atom_t atom = InternAtom(connection, selection.c_str());
        // A name the server did not intern skips only that screen; the others are still asked.
        if (atom == XCB_ATOM_NONE)
            continue;
        const auto owner =
            TakeReply(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
        // A failed request gives a null reply, which counts as no tray on that screen.
        if (owner && owner->owner != XCB_WINDOW_NONE)
            return true;
    }
    return false;
}
