// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/desktopbus/ThreadWake.h"
#include "tests/support/BusServiceThread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Stand-ins of the desktop's services, each on the test's own connection to
// the private session bus: exported with all their slots and signals under
// their D-Bus interface, and recording what the program asked of them. They
// answer on a thread of their own (the program, on the test's thread, makes
// some blocking calls), so what they record is read under their lock.

inline const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
inline const QString kNotificationsName = QStringLiteral("org.freedesktop.Notifications");
inline const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The tray's watcher (org.kde.StatusNotifierWatcher at /StatusNotifierWatcher):
// the items that registered, in order, and whether a host has registered
// (from the start, unless the test says otherwise).
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
public:
    QStringList RegisteredStatusNotifierItems() const;
    bool IsStatusNotifierHostRegistered() const;
    int ProtocolVersion() const { return 0; }

    void SetHostRegistered(bool registered);
    // How often IsStatusNotifierHostRegistered has been read.
    int HostAsked() const;

public slots:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &service);

private:
    mutable std::mutex FLock;
    QStringList FItems;
    bool FHostRegistered = true;
    mutable int FHostAsked = 0;
};

// A tray watcher that owns its name but leaves every call to it (all but
// introspection) unanswered until the test lets it answer; from then on it
// answers the held calls and every later one as a watcher with a host does,
// and takes items' registrations. Stands for a bar that hangs.
class HeldWatcher : public QDBusVirtualObject {
    Q_OBJECT
public:
    // The calls it has received that wanted an answer, answered or not.
    int Calls() const;
    QStringList RegisteredItems() const;
    // From now on every call is answered, the held ones first (by the
    // watcher's own thread, see AnswerHeld).
    void Answer();
    // The descriptor that turns readable when the held calls are to be
    // answered; the watcher's thread then answers them with AnswerHeld.
    int AnswerWaiting() const { return FWake.Descriptor(); }
    void AnswerHeld();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    struct Held {
        QDBusMessage call;
        QDBusConnection connection;
    };
    // The answer to a call, as a watcher with a host gives it.
    QDBusMessage Reply(const QDBusMessage &call);

    mutable std::mutex FLock;
    bool FAnswering = false;
    std::vector<Held> FHeld;
    int FCalls = 0;
    QStringList FItems;
    ThreadWake FWake;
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
// replaced one, or a new one) and records the call, and records the ids it
// is asked to close. Its capabilities are "actions" and "body" unless the
// test sets others.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<NotifyCall> Calls() const;
    void SetCapabilities(const QStringList &capabilities);
    // The ids CloseNotification was called for, in order.
    std::vector<uint> Closed() const;
    // From now on the service hangs in CloseNotification (having recorded
    // the id) until ReleaseCloses, or gives up after kLimit: a service that
    // does not answer.
    void HoldCloses();
    void ReleaseCloses();
    // How many held CloseNotification calls gave up waiting for ReleaseCloses.
    int ClosesGivenUp() const;
    // Has the service's own thread emit ActionInvoked (see DeliverActions).
    void InvokeAction(uint id, const QString &action);
    // The descriptor that turns readable when actions wait; the service's
    // thread then emits them with DeliverActions.
    int ActionsWaiting() const { return FWake.Descriptor(); }
    void DeliverActions();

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
    struct Action {
        uint id;
        QString action;
    };
    mutable std::mutex FLock;
    std::condition_variable FCloseReleased;
    std::vector<NotifyCall> FCalls;
    std::vector<Action> FActions;
    QStringList FCapabilities{QStringLiteral("actions"), QStringLiteral("body")};
    std::vector<uint> FClosed;
    bool FHoldCloses = false;
    int FClosesGivenUp = 0;
    uint FLastId = 0;
    ThreadWake FWake;
};

// The thread the stand-ins answer on. It takes their names on the bus when it
// starts and gives them up when it ends. Everything the test and this thread
// share goes through the stand-ins' locks (ThreadSanitizer cannot see Qt's own).
class StandInThread : public BusServiceThread {
public:
    StandInThread(QDBusConnection bus, TrayWatcher &watcher, NotificationService &notifications);

protected:
    bool Export() override;
    void Unexport() override;

private:
    TrayWatcher &FWatcher;
    NotificationService &FNotifications;
    std::unique_ptr<QSocketNotifier> FActions;  // the notification actions the test asked for
};

// The thread a HeldWatcher runs on, with a connection of its own: it takes
// the watcher's name as it starts and gives it up as it ends.
class HeldWatcherThread : public BusServiceThread {
public:
    HeldWatcherThread(QDBusConnection bus, HeldWatcher &watcher);

protected:
    bool Export() override;
    void Unexport() override;

private:
    HeldWatcher &FWatcher;
    std::unique_ptr<QSocketNotifier> FAnswer;  // the test let the watcher answer
};

