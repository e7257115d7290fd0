// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

class QDBusPendingCallWatcher;

// Desktop notifications through the notification service of the session bus
// (org.freedesktop.Notifications). Every notification belongs to a key: the
// next one for the same key replaces it instead of stacking beside it. The
// bus is reached at the first notification; with no bus or no service nothing
// is shown and nothing fails. No call ever waits for the service.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // What every notification carries besides its texts: the program's name,
    // its icon's name in the icon theme and the icon's picture itself (sent
    // with the notification, for a program that is not installed).
    struct Sender {
        QString appName;
        QString iconName;
        QImage icon;
    };

    explicit DesktopNotifications(const Sender &sender, QObject *parent = nullptr);

    // Shows summary and body, replacing the notification shown for `key`
    // before. While the service has not yet told the id of that earlier one,
    // only the latest texts wait, and go once it has.
    void Show(uint64_t key, const QString &summary, const QString &body);

signals:
    // The user chose one of these notifications itself (its default action).
    void DefaultAction();

private slots:
    // The service's signals; QtDBus takes signal receivers by slot name only.
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);

private:
    struct Texts {
        QString summary;
        QString body;
    };
    // The notification of one key: the id the service gave it (0: none shown),
    // and texts waiting for a call under way to answer.
    struct Shown {
        uint id = 0;
        bool callUnderWay = false;
        bool textsWaiting = false;
        Texts waiting;
    };

    bool ConnectToService();
    void Send(uint64_t key, const Texts &texts);
    void Answered(uint64_t key, QDBusPendingCallWatcher *call);

    const QString FAppName;
    const QString FIconName;
    const QVariant FIconHint;  // the "image-data" hint, made once
    std::optional<bool> FConnected;  // unset until the first notification
    QHash<uint64_t, Shown> FShown;
};
