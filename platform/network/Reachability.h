// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// The system's word that the network is back: the network manager on the
// system bus reported its state as connected to the internet after a state
// that was not. The state read at start-up, and a connected state followed by
// another, are no return. Without a system bus or a network manager nothing
// ever comes, and nothing fails or is printed.
class Reachability : public QObject {
    Q_OBJECT
public:
    explicit Reachability(QObject *parent = nullptr);

signals:
    void CameOnline();

private slots:
    // QtDBus takes signal receivers by slot name only.
    void PropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void StartingStateRead(QDBusPendingCallWatcher *call);
    void StateSeen(uint state);

    // The network manager's state as last told; unknown (0) until it is.
    uint FLast = 0;
    bool FChangeSeen = false;
};
