// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray/TaskbarHint.h"

#include "platform/tray/Xcb.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <vector>

namespace {

// _NET_WM_STATE and the one state of it to set or clear.
struct Atoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t value = XCB_ATOM_NONE;
};

Atoms InternAtoms(xcb_connection_t *connection, const char *stateName)
{
    auto intern = [connection](const char *name) {
        return xcb_intern_atom(connection, false, static_cast<uint16_t>(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t state = intern("_NET_WM_STATE");
    const xcb_intern_atom_cookie_t value = intern(stateName);
    Atoms atoms;
    if (auto reply = TakeReply(xcb_intern_atom_reply(connection, state, nullptr)))
        atoms.state = reply->atom;
    if (auto reply = TakeReply(xcb_intern_atom_reply(connection, value, nullptr)))
        atoms.value = reply->atom;
    return atoms;
}

// Until the window manager takes the window on, the state is the window's own property: the
// window manager reads it when it takes the window on, and Qt merges its own
// states into it when it maps the window.
void WriteStateProperty(xcb_connection_t *connection, xcb_window_t window, const Atoms &atoms,
                        bool on)
{
    std::vector<xcb_atom_t> states;
    const auto cookie =
        xcb_get_property(connection, false, window, atoms.state, XCB_ATOM_ATOM, 0, 1024);
    if (auto reply = TakeReply(xcb_get_property_reply(connection, cookie, nullptr))) {
        if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
            states.assign(values, values + reply->value_len);
        }
    }
    std::erase(states, atoms.value);
    if (on)
        states.push_back(atoms.value);
    if (states.empty())
        xcb_delete_property(connection, window, atoms.state);
    else
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.state, XCB_ATOM_ATOM,
                            32, static_cast<uint32_t>(states.size()), states.data());
}

// Once the window manager has taken the window on, it owns the state: ask it for
// the change with a client message to the root window.
void SendStateMessage(xcb_connection_t *connection, xcb_window_t window, const Atoms &atoms,
                      bool on)
{
    const auto geometry =
        TakeReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return;
    constexpr uint32_t Remove = 0, Add = 1, FromApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms.state;
    message.data.data32[0] = on ? Add : Remove;
    message.data.data32[1] = atoms.value;
    message.data.data32[2] = 0;
    message.data.data32[3] = FromApplication;
    xcb_send_event(connection, false, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

// Whether the window manager has taken the window on: it then owns the
// window's state. It marks the windows it manages with WM_STATE, from the
// moment it takes one on (some time after Qt asks for the mapping) until the
// window is withdrawn again.
bool IsManaged(xcb_connection_t *connection, xcb_window_t window)
{
    constexpr const char *name = "WM_STATE";
    const auto atom = TakeReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, true, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const auto cookie = xcb_get_property(connection, false, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    const auto reply = TakeReply(xcb_get_property_reply(connection, cookie, nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

// Sets or clears one _NET_WM_STATE state of a top-level window on X11.
void SetWindowState(QWidget *window, const char *stateName, bool on)
{
    xcb_connection_t *connection = X11Connection();
    QWindow *handle = window->windowHandle();
    if (!connection || !handle)
        return;
    const Atoms atoms = InternAtoms(connection, stateName);
    if (atoms.state == XCB_ATOM_NONE || atoms.value == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    if (IsManaged(connection, id))
        SendStateMessage(connection, id, atoms, on);
    else
        WriteStateProperty(connection, id, atoms, on);
    xcb_flush(connection);
}

constexpr const char *kSkipTaskbar = "_NET_WM_STATE_SKIP_TASKBAR";
constexpr const char *kDemandsAttention = "_NET_WM_STATE_DEMANDS_ATTENTION";

}  // namespace

void SetSkipTaskbar(QWidget *window, bool skip)
{
    SetWindowState(window, kSkipTaskbar, skip);
}

TaskbarHint::TaskbarHint(QWidget *window) : QObject(window), FWindow(window)
{
    FWindow->installEventFilter(this);
}

void TaskbarHint::SetSkipTaskbar(bool skip)
{
    FSkip = skip;
    ::SetSkipTaskbar(FWindow, FSkip);
}

void TaskbarHint::SetDemandsAttention(bool demand)
{
    if (demand == FAttention)
        return;
    if (demand) {
        AskForAttentionAgain();
        return;
    }
    FAttention = false;
    if (X11Connection())
        SetWindowState(FWindow, kDemandsAttention, false);
}

void TaskbarHint::AskForAttentionAgain()
{
    FAttention = true;
    if (X11Connection())
        SetWindowState(FWindow, kDemandsAttention, true);
    else
        QApplication::alert(FWindow);
}

bool TaskbarHint::DemandsAttention() const
{
    return FAttention;
}

bool TaskbarHint::SkipTaskbar() const
{
    return FSkip;
}

bool TaskbarHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow && event->type() == QEvent::Show) {
        ::SetSkipTaskbar(FWindow, FSkip);
        if (FAttention)
            SetWindowState(FWindow, kDemandsAttention, true);
    }
    return QObject::eventFilter(watched, event);
}
