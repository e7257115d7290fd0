// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <utility>

// Handlers reached from Qt (a signal, a timer, an event) must not let an
// exception unwind through Qt's frames: Qt does not support it, and Debian
// builds its GUI libraries without the tables that would run their cleanups.
// These catch at the handler's own boundary and show the error in the error
// box; the program goes on. The application object shows what escapes
// anyway the same way (VelmoApplication::notify).

// Shows an exception that escaped a handler: its message (empty for anything
// that is not a std::exception) in a modal error box. While one error box is
// open, further errors are dropped, so error boxes never stack up.
void ShowEscapedException(std::exception_ptr error);

// Runs a handler; an exception that escapes it is shown and goes no further.
template <typename Handler>
void RunGuarded(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowEscapedException(std::current_exception());
    }
}

// A slot for QObject::connect that runs receiver->method with the signal's
// arguments, guarded.
template <typename Receiver, typename... Args>
auto Guarded(Receiver *receiver, void (Receiver::*method)(Args...))
{
    return [receiver, method](Args... args) {
        RunGuarded([&] { (receiver->*method)(args...); });
    };
}
