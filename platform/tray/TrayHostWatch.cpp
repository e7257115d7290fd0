// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray/TrayHostWatch.h"

#include "platform/tray/X11Tray.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMetaObject>

#include <utility>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kHostRegistered = QStringLiteral("IsStatusNotifierHostRegistered");

}  // namespace

TrayHostWatch::TrayHostWatch(QDBusConnection bus, Limits limits, QObject *parent)
    : TrayHost(parent), FBus(std::move(bus)), FLimits(limits)
{
    FAgain.setSingleShot(true);
    FAgain.setInterval(FLimits.again);
    connect(&FAgain, &QTimer::timeout, this, [this] { Ask(); });
    // Watched before the first ask, so that no change of owner after it is missed.
    auto *owner = new QDBusServiceWatcher(kWatcherService, FBus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { Ask(); });
    Ask();
}

TrayHost *TrayHostWatch::OnSessionBus(QObject *parent)
{
    return new TrayHostWatch(QDBusConnection::sessionBus(), Limits{kAnswerLimit, kAskAgain}, parent);
}

bool TrayHostWatch::Present() const
{
    return FPresent;
}

// A new ask replaces the one under way, whose answer is no longer looked at.
void TrayHostWatch::Ask()
{
    if (FPending) {
        FPending->deleteLater();
        FPending = nullptr;
    }
    if (!FBus.isConnected()) {
        // No session bus, so no watcher: the answer is known, and given as
        // any other answer is, once events are taken.
        QMetaObject::invokeMethod(this, [this] { Decide(BusTray::kNone); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({kWatcherService, kHostRegistered});
    // The bus is not to start a watcher for the asking: without a bar to show
    // its items a watcher is no tray.
    get.setAutoStartService(false);
    FPending = new QDBusPendingCallWatcher(FBus.asyncCall(get, static_cast<int>(FLimits.answer.count())), this);
    connect(FPending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        if (call != FPending)
            return;
        FPending = nullptr;
        call->deleteLater();
        Answered(*call);
    });
}

void TrayHostWatch::Answered(const QDBusPendingCallWatcher &call)
{
    const QDBusMessage reply = call.reply();
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariant registered = reply.arguments().value(0).value<QDBusVariant>().variant();
        Decide(registered.toBool() ? BusTray::kHost : BusTray::kNone);
        return;
    }
    // A call the watcher leaves unanswered ends in NoReply at the limit; any
    // other error (no such name, no bus at all) is answer enough.
    const QDBusError::ErrorType error = call.error().type();
    const bool silent = error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::TimedOut;
    Decide(silent ? BusTray::kSilent : BusTray::kNone);
}

// A silent watcher is no tray even beside an X11 tray: Qt would ask it too,
// and wait for it.
void TrayHostWatch::Decide(BusTray busTray)
{
    const bool present = busTray == BusTray::kHost || (busTray == BusTray::kNone && HasX11SystemTray());
    if (present)
        FAgain.stop();
    else
        FAgain.start();
    if (present == FPresent)
        return;
    FPresent = present;
    emit PresenceChanged(present);
}
