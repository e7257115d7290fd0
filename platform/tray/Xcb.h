// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The program's connection to the X server, when it runs on X11; null
// otherwise (Wayland, offscreen).
xcb_connection_t *X11Connection();

// A reply from xcb, which the caller frees.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> TakeReply(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

// The atom of a name, interned if it does not exist yet; XCB_ATOM_NONE when
// the server does not answer.
xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name);
