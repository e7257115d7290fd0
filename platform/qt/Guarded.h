#pragma once

#include <exception>
#include <utility>

// Handlers reached from Qt (a signal, a timer, an event) must not let an
// exception unwind through Qt's frames: Qt does not support it, and Debian
// builds its GUI libraries without the tables that would run their cleanups.
// These catch at the handler's own boundary and show the error the way the
// application object shows one; the program goes on.

// Shows an exception that escaped a handler: its message in the error box.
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
