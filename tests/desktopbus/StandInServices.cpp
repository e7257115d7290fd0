// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/desktopbus/StandInServices.h"

#include "tests/support/EventWait.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <utility>

QStringList TrayWatcher::RegisteredStatusNotifierItems() const
{
    const std::lock_guard lock(FLock);
    return FItems;
}

bool TrayWatcher::IsStatusNotifierHostRegistered() const
{
    const std::lock_guard lock(FLock);
    // Counts every read of the host property, including reads through the bus, so HostAsked can
    // report it; the counter is mutable because this getter is const.
    ++FHostAsked;
    return FHostRegistered;
}

void TrayWatcher::SetHostRegistered(bool registered)
{
    const std::lock_guard lock(FLock);
    FHostRegistered = registered;
}

int TrayWatcher::HostAsked() const
{
    const std::lock_guard lock(FLock);
    return FHostAsked;
}

// Records the item under the lock but emits only after the lock is released, because a directly
// connected receiver that reads RegisteredStatusNotifierItems would otherwise block on the same
// non-recursive mutex.
void TrayWatcher::RegisterStatusNotifierItem(const QString &service)
{
    {
        const std::lock_guard lock(FLock);
        FItems.append(service);
    }
    emit StatusNotifierItemRegistered(service);
}

// Host registrations are accepted and dropped; whether a host counts as registered comes only from
// SetHostRegistered.
void TrayWatcher::RegisterStatusNotifierHost(const QString & /*service*/)
{
}

int HeldWatcher::Calls() const
{
    const std::lock_guard lock(FLock);
    return FCalls;
}

QStringList HeldWatcher::RegisteredItems() const
{
    const std::lock_guard lock(FLock);
    return FItems;
}

// Once FAnswering is set, new calls are answered straight away in handleMessage. The post only
// wakes the watcher's thread, which then answers the calls held so far through AnswerHeld.
void HeldWatcher::Answer()
{
    {
        const std::lock_guard lock(FLock);
        FAnswering = true;
    }
    FWake.Post("the held watcher");
}

void HeldWatcher::AnswerHeld()
{
    // If Take reports no pending wake, nothing is sent.
    if (!FWake.Take())
        return;
    // The held calls are swapped out under the lock and answered after it is released, because
    // Reply takes FLock itself when it records an item.
    std::vector<Held> held;
    {
        const std::lock_guard lock(FLock);
        held.swap(FHeld);
    }
    for (Held &call : held)
        call.connection.send(Reply(call.call));
}

QString HeldWatcher::introspect(const QString & /*path*/) const
{
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "</interface>");
}

bool HeldWatcher::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Introspection is left to QtDBus, which answers it with introspect().
    if (message.interface() == QStringLiteral("org.freedesktop.DBus.Introspectable"))
        return false;
    // Only calls that want a reply are counted or held. A no-reply RegisterStatusNotifierItem
    // still goes through Reply and records its item, but nothing is sent back.
    if (message.isReplyRequired()) {
        const std::lock_guard lock(FLock);
        ++FCalls;
        // A held call returns true, so QtDBus treats it as handled and sends no error of its own.
        // The caller waits until Answer.
        if (!FAnswering) {
            FHeld.push_back({message, connection});
            return true;
        }
    }
    // Built outside the lock, since Reply locks FLock for item registrations and RegisteredItems.
    const QDBusMessage reply = Reply(message);
    if (message.isReplyRequired())
        QDBusConnection(connection).send(reply);
    return true;
}

QDBusMessage HeldWatcher::Reply(const QDBusMessage &call)
{
    const QList<QVariant> arguments = call.arguments();
    const QString member = call.member();
    // A registration with no arguments falls through to the UnknownMethod error at the end.
    if (member == QStringLiteral("RegisterStatusNotifierItem") && !arguments.isEmpty()) {
        const std::lock_guard lock(FLock);
        FItems.append(arguments.first().toString());
        return call.createReply();
    }
    if (member == QStringLiteral("RegisterStatusNotifierHost"))
        return call.createReply();
    // Properties.Get carries (interface, property), and only the property name is checked. For
    // example, Get("x", "ProtocolVersion") answers a variant holding 0, while an unlisted property
    // leaves value invalid and ends in the UnknownMethod error.
    if (member == QStringLiteral("Get") && arguments.size() == 2) {
        const QString property = arguments.at(1).toString();
        QVariant value;
        if (property == QStringLiteral("IsStatusNotifierHostRegistered"))
            value = true;
        else if (property == QStringLiteral("ProtocolVersion"))
            value = 0;
        else if (property == QStringLiteral("RegisteredStatusNotifierItems"))
            value = RegisteredItems();
        if (value.isValid())
            return call.createReply(QVariant::fromValue(QDBusVariant(value)));
    }
    return call.createErrorReply(QDBusError::UnknownMethod, member);
}

uint NotificationService::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                 const QString &summary, const QString &body, const QStringList &actions,
                                 const QVariantMap &hints, int /*expireTimeout*/)
{
    NotifyCall call{appName, replacesId, appIcon, summary, body, actions, hints};
    const QVariant image = hints.value(QStringLiteral("image-data"));
    // Reads the hint as a structure in the order width, height, row stride, has-alpha, bits per
    // sample, channels, bytes.
    if (image.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = image.value<QDBusArgument>();
        int rowStride = 0;
        bool hasAlpha = false;
        int bitsPerSample = 0;
        int channels = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> call.imageWidth >> call.imageHeight >> rowStride >> hasAlpha >> bitsPerSample >> channels
            >> pixels;
        argument.endStructure();
        // The byte count must equal stride times height, so 22 rows with a stride of 88 need 1936
        // bytes, and there must be four channels. A mismatch is a non-fatal test failure, and the
        // call is still recorded.
        if (pixels.size() != static_cast<qsizetype>(rowStride) * call.imageHeight || channels != 4)
            ADD_FAILURE() << "image-data of " << pixels.size() << " bytes, " << channels << " channels";
    }
    const std::lock_guard lock(FLock);
    // A non-zero replacesId that was already handed out is reused; otherwise a new id is taken.
    // With FLastId at 2, replacesId 2 gives 2, while replacesId 0 or 5 gives 3.
    call.id = replacesId != 0 && replacesId <= FLastId ? replacesId : ++FLastId;
    FCalls.push_back(call);
    return call.id;
}

std::vector<NotifyCall> NotificationService::Calls() const
{
    const std::lock_guard lock(FLock);
    return FCalls;
}

// Only queues the action; ActionInvoked is emitted later by DeliverActions on the service's
// thread, not on the caller's.
void NotificationService::InvokeAction(uint id, const QString &action)
{
    {
        const std::lock_guard lock(FLock);
        FActions.push_back({id, action});
    }
    FWake.Post("the notification service");
}

void NotificationService::DeliverActions()
{
    if (!FWake.Take())
        return;
    // Swaps the queue out under the lock and emits after releasing it, so receivers never run
    // while FLock is held.
    std::vector<Action> actions;
    {
        const std::lock_guard lock(FLock);
        actions.swap(FActions);
    }
    for (const Action &action : actions)
        emit ActionInvoked(action.id, action.action);
}

void NotificationService::CloseNotification(uint id)
{
    {
        std::unique_lock lock(FLock);
        // The id is recorded before any wait, so Closed() already shows it while the call hangs.
        FClosed.push_back(id);
        // wait_for with a predicate returns false only if kLimit passes with closes still held.
        // That case is counted, and the signal is emitted all the same.
        if (FHoldCloses && !FCloseReleased.wait_for(lock, kLimit, [this] { return !FHoldCloses; }))
            ++FClosesGivenUp;
    }
    emit NotificationClosed(id, 3);
}

std::vector<uint> NotificationService::Closed() const
{
    const std::lock_guard lock(FLock);
    return FClosed;
}

void NotificationService::HoldCloses()
{
    const std::lock_guard lock(FLock);
    FHoldCloses = true;
}

// The flag is cleared under the lock before notify_all, so a woken waiter's predicate sees it as
// false.
void NotificationService::ReleaseCloses()
{
    {
        const std::lock_guard lock(FLock);
        FHoldCloses = false;
    }
    FCloseReleased.notify_all();
}

int NotificationService::ClosesGivenUp() const
{
    const std::lock_guard lock(FLock);
    return FClosesGivenUp;
}

void NotificationService::SetCapabilities(const QStringList &capabilities)
{
    const std::lock_guard lock(FLock);
    FCapabilities = capabilities;
}

QStringList NotificationService::GetCapabilities()
{
    const std::lock_guard lock(FLock);
    return FCapabilities;
}

QString NotificationService::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("stand-in");
}

namespace {

// Exports `object` at `path` and takes the bus name; false when either fails.
bool ExportService(QDBusConnection &connection, const QString &name, const QString &path, QObject *object)
{
    // The && short-circuits, so the name is never requested when registering the object fails.
    return connection.registerObject(path, object,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                         | QDBusConnection::ExportAllProperties)
        && connection.registerService(name);
}

}  // namespace

StandInThread::StandInThread(QDBusConnection bus, TrayWatcher &watcher, NotificationService &notifications)
    : BusServiceThread(std::move(bus), {&watcher, &notifications}), FWatcher(watcher), FNotifications(notifications)
{
}

bool StandInThread::Export()
{
    // The notifier watches the service's wake descriptor. Using FNotifications as the connection's
    // context ties the lambda's lifetime and thread to that object.
    FActions = std::make_unique<QSocketNotifier>(FNotifications.ActionsWaiting(), QSocketNotifier::Read);
    QObject::connect(FActions.get(), &QSocketNotifier::activated, &FNotifications,
                     [this] { FNotifications.DeliverActions(); });
    // The watcher is exported first; if that fails, the notification service is never exported.
    return ExportService(Bus(), kWatcherName, kWatcherPath, &FWatcher)
        && ExportService(Bus(), kNotificationsName, kNotificationsPath, &FNotifications);
}

void StandInThread::Unexport()
{
    Bus().unregisterService(kWatcherName);
    Bus().unregisterService(kNotificationsName);
    Bus().unregisterObject(kWatcherPath);
    Bus().unregisterObject(kNotificationsPath);
    // The notifier is destroyed last, after both names and paths are released.
    FActions.reset();
}

HeldWatcherThread::HeldWatcherThread(QDBusConnection bus, HeldWatcher &watcher)
    : BusServiceThread(std::move(bus), {&watcher}), FWatcher(watcher)
{
}

bool HeldWatcherThread::Export()
{
    // As with the notification actions, a readable wake descriptor makes the watcher answer its
    // held calls through AnswerHeld.
    FAnswer = std::make_unique<QSocketNotifier>(FWatcher.AnswerWaiting(), QSocketNotifier::Read);
    QObject::connect(FAnswer.get(), &QSocketNotifier::activated, &FWatcher, [this] { FWatcher.AnswerHeld(); });
    // The watcher is served as a virtual object at its path, so every message reaches
    // handleMessage; the name is taken only if that registration succeeds.
    return Bus().registerVirtualObject(kWatcherPath, &FWatcher) && Bus().registerService(kWatcherName);
}

void HeldWatcherThread::Unexport()
{
    Bus().unregisterService(kWatcherName);
    Bus().unregisterObject(kWatcherPath);
    // QtDBus keeps its watch of a virtual object's end past unregistering it,
    // and drops it when the connection ends, on its own thread: dropped here,
    // on the watcher's thread, so that nothing of the connection's touches it
    // from another thread later.
    QObject::disconnect(&FWatcher, &QObject::destroyed, nullptr, nullptr);
    FAnswer.reset();
}
