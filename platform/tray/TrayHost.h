// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The desktop's tray as the main window sees it: whether there is one the
// program's icon can dock into now, and word when that changes.
class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool Present() const = 0;

signals:
    // Present() has changed to `present`.
    void PresenceChanged(bool present);
};
