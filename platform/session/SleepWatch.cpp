// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/session/SleepWatch.h"

#include <QDBusConnection>
#include <QString>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

// A match on the signal needs no login manager on the bus yet: one that
// starts later is heard too.
SleepWatch::SleepWatch(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                    SLOT(PrepareForSleep(bool)));
}

void SleepWatch::PrepareForSleep(bool start)
{
    if (start)
        emit SleepComing();
    else
        emit Resumed();
}
