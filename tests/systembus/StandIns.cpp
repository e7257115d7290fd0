// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/systembus/StandIns.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <utility>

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
    : FBus(std::move(bus)), FNetwork(network), FOwner(QThread::currentThread())
{
}

bool SystemStandIns::Start()
{
    FNetwork.moveToThread(this);
    start();
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [this] { return FExported.has_value(); });
    return *FExported;
}

void SystemStandIns::Stop()
{
    quit();
    // Qt's own wait is one ThreadSanitizer cannot see: the end of run() is
    // told under the lock as well.
    {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return FEnded; });
    }
    wait();
}

void SystemStandIns::run()
{
    // QtDBus makes the object's helpers in its own thread, this one.
    const bool exported
        = FBus.registerObject(kNetworkPath, &FNetwork,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        && FBus.registerService(kNetworkName) && FBus.registerService(kLoginName);
    {
        const std::lock_guard lock(FLock);
        FExported = exported;
        FChanged.notify_all();
    }
    exec();
    FBus.unregisterService(kLoginName);
    FBus.unregisterService(kNetworkName);
    FBus.unregisterObject(kNetworkPath);
    FNetwork.moveToThread(FOwner);
    {
        const std::lock_guard lock(FLock);
        FEnded = true;
        FChanged.notify_all();
    }
}
