// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray/Xcb.h"

#include <QGuiApplication>

#include <cstring>

xcb_connection_t *X11Connection()
{
    // Only the xcb platform has an X connection; elsewhere Qt is not asked for one.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name)
{
    // The false argument lets the server create the atom when the name is new; the reply is freed
    // when `reply` leaves scope.
    const auto reply = TakeReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}
