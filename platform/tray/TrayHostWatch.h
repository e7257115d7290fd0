// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/tray/TrayHost.h"

#include <QDBusConnection>
#include <QTimer>

#include <chrono>

class QDBusPendingCallWatcher;

// The desktop's tray, found without ever waiting for it: a tray on the
// session bus (the StatusNotifierWatcher, org.kde.StatusNotifierWatcher, with
// a host registered with it), or else, when no watcher is on the bus or it
// knows of no host, an X11 tray.
//
// The watcher is asked without blocking whether a host has registered, and
// has a limited time to answer; one that does not answer counts as no tray
// for now. It is asked again whenever its name changes owner (a bar that
// starts after the program, or starts again), and while there is no tray
// every so often (a host that registers later, a watcher that answers at
// last, an X11 tray that came meanwhile).
//
// Qt looks at its first tray icon whether its icons go over the bus, and
// keeps to that for the rest of the process, asking the watcher with calls
// that block until it answers. So the program's icon is docked only once this
// has found a tray: by then a watcher on the bus has answered, or there is
// none and Qt's look costs no wait.
class TrayHostWatch : public TrayHost {
    Q_OBJECT
public:
    // The program's own limits: how long the watcher has to answer, and how
    // long after finding no tray it looks again.
    static constexpr std::chrono::milliseconds kAnswerLimit{2000};
    static constexpr std::chrono::milliseconds kAskAgain{30000};

    struct Limits {
        std::chrono::milliseconds answer;
        std::chrono::milliseconds again;
    };

    // Asks at once; the answer comes while events are taken. Until then
    // there is no tray.
    TrayHostWatch(QDBusConnection bus, Limits limits, QObject *parent = nullptr);

    // On the session bus, with the program's limits.
    static TrayHost *OnSessionBus(QObject *parent);

    bool Present() const override;

private:
    // What the watcher on the bus said.
    enum class BusTray {
        kHost,    // a host has registered with it
        kNone,    // no watcher, or one without a host
        kSilent,  // no answer in time
    };

    void Ask();
    void Answered(const QDBusPendingCallWatcher &call);
    void Decide(BusTray busTray);

    QDBusConnection FBus;
    const Limits FLimits;
    QTimer FAgain;
    QDBusPendingCallWatcher *FPending = nullptr;  // the ask under way; a child
    bool FPresent = false;
};
