// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/network/Reachability.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStateProperty = QStringLiteral("State");

// NM_STATE_CONNECTED_GLOBAL: the only state that promises the internet. The
// others (asleep, connecting, local or site only, unknown) are not online.
constexpr uint kConnectedGlobal = 70;

}  // namespace

// The match on the change signal is made before the state is asked for, so
// no change between the two is missed; a network manager that starts later
// is heard too. The question is asked without waiting for its answer.
Reachability::Reachability(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    ask << kInterface << kStateProperty;
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &Reachability::StartingStateRead);
}

// Once a change has been told, every later state comes as a change too, and
// an answer that arrives after one is not needed.
void Reachability::StartingStateRead(QDBusPendingCallWatcher *call)
{
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isValid() && !FChangeSeen)
        FLast = reply.value().variant().toUInt();
    call->deleteLater();
}

void Reachability::PropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    const auto state = changed.constFind(kStateProperty);
    if (interface == kInterface && state != changed.constEnd())
        StateSeen(state->toUInt());
}

void Reachability::StateSeen(uint state)
{
    const uint last = FLast;
    FLast = state;
    FChangeSeen = true;
    if (state == kConnectedGlobal && last != kConnectedGlobal)
        emit CameOnline();
}
