// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <optional>

class QDBusPendingCallWatcher;

// Desktop notifications through the notification service of the session bus
// (org.freedesktop.Notifications). Every notification belongs to a key: the
// next one for the same key replaces it instead of stacking beside it. The
// bus is reached at the first notification; with no bus or no service nothing
// is shown and nothing fails. The service is asked once what it can do: when
// it reads markup in the body, the body's '&', '<' and '>' go as entities,
// so that the texts show as they are. Only CloseAll waits for the service,
// and no longer than it is told.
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
    // or what it can do, only the latest texts wait, and go once it has.
    void Show(uint64_t key, const QString &summary, const QString &body);

    // How long CloseAll waits for the service when the program ends.
    static constexpr std::chrono::milliseconds kCloseLimit{500};
    // Closes every notification still shown, waiting at most `limit` in all
    // for the service's answers (a service that hangs does not hold up the
    // end of the program). A notification whose id the service has not yet
    // told is not waited for.
    void CloseAll(std::chrono::milliseconds limit);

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
    // Asks the service what it can do, unless it has told already or the
    // question is under way; the texts wait until it answers.
    void AskCapabilities();
    void CapabilitiesAnswered(QDBusPendingCallWatcher *call);
    void Send(uint64_t key, const Texts &texts);
    void Answered(uint64_t key, QDBusPendingCallWatcher *call);

    const QString FAppName;
    const QString FIconName;
    const QVariant FIconHint;  // the "image-data" hint, made once
    std::optional<bool> FConnected;  // unset until the first notification
    // Whether the body may hold markup; unset until the service has told.
    std::optional<bool> FBodyMarkup;
    bool FAskingCapabilities = false;
    QHash<uint64_t, Shown> FShown;
};
