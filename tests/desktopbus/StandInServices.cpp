// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/desktopbus/StandInServices.h"

#include <QDBusArgument>

QStringList TrayWatcher::RegisteredStatusNotifierItems() const
{
    const std::lock_guard lock(FLock);
    return FItems;
}

void TrayWatcher::RegisterStatusNotifierItem(const QString &service)
{
    {
        const std::lock_guard lock(FLock);
        FItems.append(service);
    }
    emit StatusNotifierItemRegistered(service);
}

void TrayWatcher::RegisterStatusNotifierHost(const QString & /*service*/)
{
}

uint NotificationService::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                 const QString &summary, const QString &body, const QStringList &actions,
                                 const QVariantMap &hints, int /*expireTimeout*/)
{
    NotifyCall call{appName, replacesId, appIcon, summary, body, actions, hints};
    const QVariant image = hints.value(QStringLiteral("image-data"));
    if (image.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = image.value<QDBusArgument>();
        argument.beginStructure();
        argument >> call.imageWidth >> call.imageHeight;
    }
    const std::lock_guard lock(FLock);
    call.id = replacesId != 0 && replacesId <= FLastId ? replacesId : ++FLastId;
    FCalls.push_back(call);
    return call.id;
}

std::vector<NotifyCall> NotificationService::Calls() const
{
    const std::lock_guard lock(FLock);
    return FCalls;
}

void NotificationService::InvokeAction(uint id, const QString &action)
{
    QMetaObject::invokeMethod(this, [this, id, action] { emit ActionInvoked(id, action); });
}

void NotificationService::CloseNotification(uint id)
{
    emit NotificationClosed(id, 3);
}

QStringList NotificationService::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

QString NotificationService::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("stand-in");
}

bool ExportService(QDBusConnection &connection, const QString &name, const QString &path, QObject *object)
{
    return connection.registerObject(path, object,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                         | QDBusConnection::ExportAllProperties)
        && connection.registerService(name);
}
