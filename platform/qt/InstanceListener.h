// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <chrono>

class InstanceGuard;
class QSocketNotifier;

// The running copy's side of the calls of later starts (InstanceCall.h): a
// local socket beside the instance guard's lock, served from the event loop
// of the thread that made the object. A request to show the window emits
// ShowRequested and is answered; a connection that sends anything else, or
// nothing within the silent limit, or that comes from another user, is closed
// without effect. Reads never block, and a few connections at a time are kept
// at most, so no client can hold up the thread.
class InstanceListener : public QObject {
    Q_OBJECT
public:
    // How long a connection may stay without a request before it is closed.
    static constexpr std::chrono::milliseconds kSilentLimit{2000};

    explicit InstanceListener(std::chrono::milliseconds silentLimit = kSilentLimit, QObject *parent = nullptr);
    ~InstanceListener() override;
    InstanceListener(const InstanceListener &) = delete;
    InstanceListener &operator=(const InstanceListener &) = delete;

    // Listens on the guard's socket file (InstanceGuard::SocketPath), owner
    // only, replacing a socket file that an earlier holder of the guard left.
    // Only the guard's holder listens, so no two copies fight over the file.
    // False, with nothing listening, when the guard is not held or the socket
    // cannot be made (such as when something other than a socket has the name).
    bool Listen(const InstanceGuard &guard);

signals:
    void ShowRequested();

private:
    class Connection;

    void Accept();
    void Read(Connection *connection);
    void Drop(Connection *connection);

    const std::chrono::milliseconds FSilentLimit;
    int FFd = -1;
    QSocketNotifier *FNotifier = nullptr;  // a child of this object
    int FConnections = 0;                  // open at this moment
};
