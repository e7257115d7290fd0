// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/systembus/StandIns.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <utility>

// Read under the lock, since Set runs on the test's thread while the bus thread answers property
// reads.
uint NetworkManager::State() const
{
    const std::lock_guard lock(FLock);
    return FState;
}

uint NetworkManager::Connectivity() const
{
    const std::lock_guard lock(FLock);
    return FConnectivity;
}

// The values are stored before the signal is sent, so a GetAll that follows the signal already
// sees them; the inner scope releases the lock before sending.
void NetworkManager::Set(QDBusConnection &bus, uint state, uint connectivity)
{
    {
        const std::lock_guard lock(FLock);
        FState = state;
        FConnectivity = connectivity;
    }
    QDBusMessage changed = QDBusMessage::createSignal(kNetworkPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    const QVariantMap values{{QStringLiteral("State"), QVariant::fromValue(state)},
                             {QStringLiteral("Connectivity"), QVariant::fromValue(connectivity)}};
    // The arguments of PropertiesChanged: the interface name, the changed values, and an empty
    // list of invalidated properties.
    changed << kNetworkName << values << QStringList();
    bus.send(changed);
}

void SendPrepareForSleep(QDBusConnection &bus, bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(kLoginPath, kLoginInterface, QStringLiteral("PrepareForSleep"));
    signal << start;
    bus.send(signal);
}

SystemStandIns::SystemStandIns(QDBusConnection bus, NetworkManager &network)
    : BusServiceThread(std::move(bus), {&network}), FNetwork(network)
{
}

bool SystemStandIns::Export()
{
    // Registers the object first, then both names; && stops at the first failure and returns
    // false.
    return Bus().registerObject(kNetworkPath, &FNetwork,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        && Bus().registerService(kNetworkName) && Bus().registerService(kLoginName);
}

void SystemStandIns::Unexport()
{
    // Gives everything up in the reverse order of Export.
    Bus().unregisterService(kLoginName);
    Bus().unregisterService(kNetworkName);
    Bus().unregisterObject(kNetworkPath);
}
