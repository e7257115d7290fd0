// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <vector>

// Stand-ins of the desktop's services, each on the test's own connection to
// the private session bus: exported with all their slots and signals under
// their D-Bus interface, and recording what the program asked of them. They
// answer on a thread of their own (the program, on the test's thread, makes
// some blocking calls), so what they record is read under their lock.

// The tray's watcher (org.kde.StatusNotifierWatcher at /StatusNotifierWatcher):
// the items that registered, in order.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
public:
    QStringList RegisteredStatusNotifierItems() const;
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &service);

private:
    mutable std::mutex FLock;
    QStringList FItems;
};

// One Notify call as the service received it.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int imageWidth = 0;  // of the "image-data" hint; 0 without one
    int imageHeight = 0;
    uint id = 0;  // the id the service answered
};

// The notification service (org.freedesktop.Notifications at
// /org/freedesktop/Notifications): answers every Notify with an id (the
// replaced one, or a new one) and records the call.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<NotifyCall> Calls() const;
    // Emits ActionInvoked on the service's own thread.
    void InvokeAction(uint id, const QString &action);

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints,
                int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);

private:
    mutable std::mutex FLock;
    std::vector<NotifyCall> FCalls;
    uint FLastId = 0;
};

// Exports `object` at `path` and takes the bus name; false when either fails.
bool ExportService(QDBusConnection &connection, const QString &name, const QString &path, QObject *object);
