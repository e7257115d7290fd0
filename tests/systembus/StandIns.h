// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/BusServiceThread.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <mutex>

// Stand-ins of the system's services on the test's own connection to a
// private bus that stands for the system bus.

inline const QString kLoginName = QStringLiteral("org.freedesktop.login1");
inline const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kLoginInterface = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString kNetworkName = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kNetworkPath = QStringLiteral("/org/freedesktop/NetworkManager");

// NetworkManager's states and connectivity, as it numbers them.
inline constexpr uint kNetworkDisconnected = 20;
inline constexpr uint kNetworkConnectedGlobal = 70;
inline constexpr uint kConnectivityNone = 1;
inline constexpr uint kConnectivityFull = 4;

// The network manager (org.freedesktop.NetworkManager at its path): its state
// and connectivity as properties, read with GetAll, and their changes told
// with the properties interface's PropertiesChanged, as the manager does.
class NetworkManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ State)
    Q_PROPERTY(uint Connectivity READ Connectivity)
public:
    uint State() const;
    uint Connectivity() const;
    // New values, told on `bus` (from any thread).
    void Set(QDBusConnection &bus, uint state, uint connectivity);

private:
    mutable std::mutex FLock;
    uint FState = kNetworkConnectedGlobal;
    uint FConnectivity = kConnectivityFull;
};

// The login manager's PrepareForSleep signal, sent on `bus`, which owns its name.
void SendPrepareForSleep(QDBusConnection &bus, bool start);

// The thread the network manager answers on (the program reads it with
// blocking calls from the test's thread). It takes both services' names and
// exports the network manager as it starts, and gives them up as it ends.
class SystemStandIns : public BusServiceThread {
public:
    SystemStandIns(QDBusConnection bus, NetworkManager &network);

protected:
    bool Export() override;
    void Unexport() override;

private:
    NetworkManager &FNetwork;
};
