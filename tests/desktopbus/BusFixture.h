// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/app/WindowFixture.h"
#include "tests/desktopbus/StandInServices.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// Counts one signal of a service as the test's connection sees it.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    SignalCounter(QDBusConnection &bus, const QString &service, const QString &path,
                  const QString &interface, const QString &name);
    int Count() const { return FCount; }

private slots:
    // QtDBus takes signal receivers by slot name only.
    void Received() { ++FCount; }

private:
    int FCount = 0;
};

// A main window (see WindowTest) on the test's X display and private session
// bus, where the test's own tray watcher and notification service run on a
// connection of the test's own, made afresh for each test.
class DesktopBusTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Calls a method from the test's connection and processes events until
    // the answer is in (the program answers on this thread); fails the test
    // on an error answer.
    QDBusMessage Call(const QString &service, const QString &path, const QString &interface,
                      const QString &method, const QList<QVariant> &arguments = {});
    // The tray item the watcher was told of last, and one of its properties.
    QString ItemService() const;
    QVariant ItemProperty(const QString &name);
    // A call of the program's own connection to the notification service,
    // answered: every notification the program asked for before it has
    // arrived, and the program has taken the service's answers to them.
    void ProgramRoundTrip();
    // Takes the notification service off the bus, or puts it back.
    void SetNotificationServiceOnBus(bool on);
    // Takes the tray's watcher off the bus, or puts it back.
    void SetWatcherOnBus(bool on);

    QDBusConnection FBus{QString()};
    TrayWatcher FWatcher;
    NotificationService FNotifications;
    std::unique_ptr<StandInThread> FServices;
};

inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// The pictures of an IconPixmap property (a(iiay): width, height, ARGB32
// pixels in network byte order), as images.
std::vector<QImage> BusPictures(const QVariant &property);
// The same, read from where `argument` stands (a ToolTip's pictures).
std::vector<QImage> ReadPictures(const QDBusArgument &argument);
// The same picture in ARGB32, for comparing pixels.
QImage Argb(const QImage &image);
// True when no pixel of the image shows anything.
bool IsBlank(const QImage &image);
