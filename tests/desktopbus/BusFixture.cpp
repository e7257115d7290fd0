// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/desktopbus/BusFixture.h"

#include "tests/support/EventWait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QDBusMessage Await(const QDBusPendingCall &call)
{
    // A timeout is recorded as a non-fatal failure, and the reply is still returned to the caller.
    EXPECT_TRUE(WaitUntil([&] { return call.isFinished(); })) << "no answer on the bus";
    return call.reply();
}

}  // namespace

SignalCounter::SignalCounter(QDBusConnection &bus, const QString &service, const QString &path,
                             const QString &interface, const QString &name)
{
    // If connecting fails, the failure is recorded and the count stays at 0.
    EXPECT_TRUE(bus.connect(service, path, interface, name, this, SLOT(Received())));
}

void DesktopBusTest::SetUp()
{
    static int connections = 0;
    FBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("stand-ins-%1").arg(++connections));
    ASSERT_TRUE(FBus.isConnected());
    FServices = std::make_unique<StandInThread>(FBus, FWatcher, FNotifications);
    ASSERT_TRUE(FServices->Start());
}

void DesktopBusTest::TearDown()
{
    // FServices is still null when SetUp stopped before making it.
    if (FServices)
        FServices->Stop();
    QDBusConnection::disconnectFromBus(FBus.name());
    WindowTest::TearDown();
}

QDBusMessage DesktopBusTest::Call(const QString &service, const QString &path, const QString &interface,
                                  const QString &method, const QList<QVariant> &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // The call is asynchronous and awaited, not blocking, so that events go on being processed
    // while the program answers on this thread.
    const QDBusMessage reply = Await(FBus.asyncCall(call));
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": "
                                                        << reply.errorMessage().toStdString();
    return reply;
}

QString DesktopBusTest::ItemService() const
{
    const QStringList items = FWatcher.RegisteredStatusNotifierItems();
    // The most recent registration wins; this returns an empty string when none has come in.
    return items.isEmpty() ? QString() : items.last();
}

QVariant DesktopBusTest::ItemProperty(const QString &name)
{
    // Properties.Get takes the interface and the property name; the answer's single argument is a
    // variant wrapping the value.
    const QDBusMessage reply = Call(ItemService(), kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kItemInterface, name});
    // An error answer carries no arguments, so an invalid QVariant is returned.
    if (reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

void DesktopBusTest::ProgramRoundTrip()
{
    // The call goes over the program's own connection, not FBus. One connection's messages arrive
    // in order, so this answer follows every earlier answer to the program.
    Await(QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        kNotificationsName, kNotificationsPath, kNotificationsName, QStringLiteral("GetCapabilities"))));
    // The answers that came before this one have posted their events by now,
    // but the wait may have seen this answer before it handled them.
    QCoreApplication::processEvents();
}

void DesktopBusTest::SetNotificationServiceOnBus(bool on)
{
    if (on)
        ASSERT_TRUE(FBus.registerService(kNotificationsName));
    else
        ASSERT_TRUE(FBus.unregisterService(kNotificationsName));
}

void DesktopBusTest::SetWatcherOnBus(bool on)
{
    if (on)
        ASSERT_TRUE(FBus.registerService(kWatcherName));
    else
        ASSERT_TRUE(FBus.unregisterService(kWatcherName));
}

std::vector<QImage> BusPictures(const QVariant &property)
{
    return ReadPictures(property.value<QDBusArgument>());
}

std::vector<QImage> ReadPictures(const QDBusArgument &argument)
{
    std::vector<QImage> pictures;
    // An a(iiay) property is read as an array of structures, each holding width, height and bytes.
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
        QImage image(width, height, QImage::Format_ARGB32);
        // A 16x16 picture needs 1024 bytes. On a mismatch the picture is still pushed, so the
        // number of pictures stays right.
        if (pixels.size() != static_cast<qsizetype>(width) * height * 4)
            ADD_FAILURE() << "a picture of " << width << "x" << height << " with " << pixels.size() << " bytes";
        else
            qFromBigEndian<quint32>(pixels.constData(), static_cast<qsizetype>(width) * height, image.bits());
        pictures.push_back(image);
    }
    argument.endArray();
    return pictures;
}

QImage Argb(const QImage &image)
{
    // Converting first makes pixel comparisons independent of the source image's format.
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool IsBlank(const QImage &image)
{
    // Only alpha is looked at, so an image with zero width or height counts as blank.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}
