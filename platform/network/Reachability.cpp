// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/network/Reachability.h"

#include <QStringLiteral>

namespace {

const auto kBackend = QStringLiteral("networkmanager");

}  // namespace

// The information object is the process's own, shared by every watcher; the
// backend reads the network manager's state as it loads, so what it reports
// first is the state at start-up, not a change.
Reachability::Reachability(QObject *parent) : QObject(parent)
{
    if (!QNetworkInformation::loadBackendByName(kBackend))
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    FLast = information->reachability();
    connect(information, &QNetworkInformation::reachabilityChanged, this, &Reachability::Changed);
}

// Unknown counts as not online: the network manager says so while asleep and
// while connecting, the usual way back after a resume.
void Reachability::Changed(QNetworkInformation::Reachability now)
{
    using State = QNetworkInformation::Reachability;
    const State last = FLast;
    FLast = now;
    if (now == State::Online && last != State::Online)
        emit CameOnline();
}
