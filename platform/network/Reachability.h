// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkInformation>
#include <QObject>

// The system's word that the network is back: its reachability (as the
// network manager on the system bus tells it) went to Online from something
// else it had reported. The first report, and Online followed by Online, are
// no return. Without a network manager nothing ever comes, and nothing fails.
class Reachability : public QObject {
    Q_OBJECT
public:
    explicit Reachability(QObject *parent = nullptr);

signals:
    void CameOnline();

private:
    void Changed(QNetworkInformation::Reachability now);

    QNetworkInformation::Reachability FLast = QNetworkInformation::Reachability::Unknown;
};
