// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/DesktopNotifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// The capability of a service that reads a subset of HTML in the body.
const QString kBodyMarkup = QStringLiteral("body-markup");
// The service decides how long a notification stays.
constexpr int kServerTimeout = -1;
// The urgency hint is a byte, so fromValue keeps the uchar type instead of widening it.
constexpr uchar kNormalUrgency = 1;

}  // namespace

namespace notifyimage {

// A picture as the "image-data" hint carries it: rows of 8-bit RGBA pixels,
// not premultiplied.
struct ImageData {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray pixels;
};

// The service reads the hint as the structure (iiibiiay) in exactly this order; reordering fields
// or changing their types breaks it.
QDBusArgument &operator<<(QDBusArgument &argument, const ImageData &image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha
             << image.bitsPerSample << image.channels << image.pixels;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs both directions, though only sending happens here.
const QDBusArgument &operator>>(const QDBusArgument &argument, ImageData &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha
        >> image.bitsPerSample >> image.channels >> image.pixels;
    argument.endStructure();
    return argument;
}

}  // namespace notifyimage

Q_DECLARE_METATYPE(notifyimage::ImageData)

namespace {

using notifyimage::ImageData;

QVariant IconHint(const QImage &icon)
{
    if (icon.isNull())
        return {};
    // The type must be registered before a variant holding it is marshalled.
    qDBusRegisterMetaType<ImageData>();
    // Converting gives R, G, B, A bytes per pixel, not premultiplied, whatever format the icon
    // came in: a 48×48 icon gives rowStride 192 and 9216 bytes of pixels.
    const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
    ImageData image;
    image.width = rgba.width();
    image.height = rgba.height();
    image.rowStride = static_cast<int>(rgba.bytesPerLine());
    // QByteArray copies the bytes, since rgba is gone when the function returns.
    image.pixels = QByteArray(reinterpret_cast<const char *>(rgba.constBits()),
                              static_cast<qsizetype>(rgba.sizeInBytes()));
    return QVariant::fromValue(image);
}

// Text as markup shows it: the characters markup reads go as entities.
QString Escaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // For example "a<b & c" becomes "a&lt;b &amp; c".
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

// The icon hint is built once here and reused by every Send.
DesktopNotifications::DesktopNotifications(const Sender &sender, QObject *parent)
    : QObject(parent), FAppName(sender.appName), FIconName(sender.iconName), FIconHint(IconHint(sender.icon))
{
}

void DesktopNotifications::Show(uint64_t key, const QString &summary, const QString &body)
{
    if (!ConnectToService())
        return;
    // A new key gets a default entry: id 0, nothing under way or waiting.
    Shown &shown = FShown[key];
    // Texts wait while an earlier Notify of this key has not answered (its id is needed to replace
    // it) or markup support is unknown; a later Show overwrites them, so only the latest go.
    if (shown.callUnderWay || !FBodyMarkup.has_value()) {
        shown.waiting = Texts{summary, body};
        shown.textsWaiting = true;
        // When the capability is already known this returns at once, and the texts go from
        // Answered instead.
        AskCapabilities();
        return;
    }
    Send(key, Texts{summary, body});
}

void DesktopNotifications::AskCapabilities()
{
    if (FBodyMarkup.has_value() || FAskingCapabilities)
        return;
    // The flag keeps further Shows from sending a second GetCapabilities while one is unanswered.
    FAskingCapabilities = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, &DesktopNotifications::CapabilitiesAnswered);
}

void DesktopNotifications::CapabilitiesAnswered(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    // Cleared first, so that after a failed answer the next Show asks again.
    FAskingCapabilities = false;
    const QDBusPendingReply<QStringList> reply = *call;
    // Without an answer there is no service to show the waiting texts: they
    // go, and the next notification asks again.
    if (reply.isValid())
        FBodyMarkup = reply.value().contains(kBodyMarkup);
    for (auto it = FShown.begin(); it != FShown.end(); ++it) {
        Shown &shown = it.value();
        // Keys with a Notify under way are left to Answered, which sends their texts once the id
        // arrives.
        if (!shown.textsWaiting || shown.callUnderWay)
            continue;
        shown.textsWaiting = false;
        // After an invalid reply FBodyMarkup stays unset, so the texts are dropped here.
        if (FBodyMarkup.has_value())
            Send(it.key(), Texts(shown.waiting));
    }
}

void DesktopNotifications::CloseAll(std::chrono::milliseconds limit)
{
    // Nothing was ever shown when the bus was never reached or not connected; value_or covers the
    // unset case.
    if (!FConnected.value_or(false))
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::vector<QDBusPendingCall> calls;
    for (Shown &shown : FShown) {
        // Waiting texts are dropped so a late answer cannot show them again.
        shown.textsWaiting = false;
        if (shown.id == 0)
            continue;
        // Each call gets the time still left as its bus timeout, rounded up so a fraction of a
        // millisecond is not counted as none: with 500 ms allowed and 120 ms gone, the next call
        // gets 380 ms.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << shown.id;
        calls.push_back(bus.asyncCall(call, static_cast<int>(left.count())));
        // With the id reset, later signals for it no longer match, and a later Show starts a new
        // notification.
        shown.id = 0;
    }
    // Each call ends by the deadline at the latest: answered, refused or
    // timed out by the bus library.
    for (QDBusPendingCall &call : calls)
        call.waitForFinished();
}

bool DesktopNotifications::ConnectToService()
{
    // The bus is tried only once; if it is missing at the first notification, every later Show
    // returns at once.
    if (!FConnected) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        FConnected = bus.isConnected();
        if (*FConnected) {
            // Subscribing before any Notify is sent means no click or close can be missed.
            bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(ActionInvoked(uint, QString)));
            bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(NotificationClosed(uint, uint)));
        }
    }
    return *FConnected;
}

void DesktopNotifications::Send(uint64_t key, const Texts &texts)
{
    Shown &shown = FShown[key];
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency));
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));
    hints.insert(QStringLiteral("desktop-entry"), FIconName);
    if (FIconHint.isValid())
        hints.insert(QStringLiteral("image-data"), FIconHint);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // An id of 0 asks for a new notification; a nonzero id replaces the earlier one of this key.
    call << FAppName << shown.id << FIconName << texts.summary
         << (FBodyMarkup.value_or(false) ? Escaped(texts.body) : texts.body)
         << QStringList{kDefaultAction, QStringLiteral("Открыть")} << hints << kServerTimeout;
    shown.callUnderWay = true;
    auto *answer = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, key](QDBusPendingCallWatcher *call) { Answered(key, call); });
}

void DesktopNotifications::Answered(uint64_t key, QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    Shown &shown = FShown[key];
    shown.callUnderWay = false;
    const QDBusPendingReply<uint> reply = *call;
    // Without an answer the next notification of the key stands on its own.
    shown.id = reply.isValid() ? reply.value() : 0;
    if (shown.textsWaiting) {
        shown.textsWaiting = false;
        // Texts that arrived meanwhile go now, replacing the notification just answered.
        Send(key, Texts(shown.waiting));
    }
}

void DesktopNotifications::ActionInvoked(uint id, const QString &action)
{
    // Id 0 marks "none shown", so it must never match.
    if (action != kDefaultAction || id == 0)
        return;
    // The service signals the actions of every program's notifications; only ids this object was
    // given count.
    for (const Shown &shown : std::as_const(FShown)) {
        if (shown.id == id) {
            emit DefaultAction();
            return;
        }
    }
}

void DesktopNotifications::NotificationClosed(uint id, uint /*reason*/)
{
    if (id == 0)
        return;
    // The closed notification's key falls back to id 0, so its next Show creates a new
    // notification rather than replacing a gone one.
    for (Shown &shown : FShown) {
        if (shown.id == id)
            shown.id = 0;
    }
}
