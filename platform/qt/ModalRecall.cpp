// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/ModalRecall.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The event type Qt passes to native filters on the xcb platform; only messages of this type are
// read as xcb events.
const QByteArray kXcbEvent = QByteArrayLiteral("xcb_generic_event_t");
const char kInputExtensionName[] = "XInputExtension";
// Set in the response type of an event another client sent.
constexpr uint8_t kSentEventBit = 0x80;
// The X input extension's event type of a pressed button (XI_ButtonPress).
constexpr uint16_t kInputButtonPress = 4;

// Null on any other platform, such as Wayland or offscreen, or when Qt offers no X11 interface;
// all X11 work here depends on it.
xcb_connection_t *X11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

uint8_t X11InputExtension()
{
    xcb_connection_t *connection = X11Connection();
    if (!connection)
        return 0;
    const auto cookie = xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(kInputExtensionName)),
                                            kInputExtensionName);
    // Waits for the server's answer, so this is a blocking round trip.
    xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
    // A failed query (null reply) and an absent extension both give 0, which ModalRecall takes as
    // none. The reply is allocated with malloc by xcb, hence std::free.
    const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

ModalRecall::ModalRecall(uint8_t inputExtension) : FInputExtension(inputExtension)
{
}

bool ModalRecall::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType == kXcbEvent && IsButtonPress(message)) {
        // After the press has been handled: the dialog's state may change meanwhile.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &RecallMinimizedModal, Qt::QueuedConnection);
    }
    return false;  // the press goes on as usual
}

bool ModalRecall::IsButtonPress(const void *message) const
{
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Masking out the sent bit counts a press that another client sent too: 0x84 reads as 4,
    // XCB_BUTTON_PRESS.
    const uint8_t type = event->response_type & ~kSentEventBit;
    if (type == XCB_BUTTON_PRESS)
        return true;
    // The input extension delivers its events as generic events; with no extension opcode known,
    // none of them can be a press.
    if (type != XCB_GE_GENERIC || FInputExtension == 0)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    // Both the opcode and the event type must match, since other extensions send generic events
    // too.
    return generic->extension == FInputExtension && generic->event_type == kInputButtonPress;
}

void RecallMinimizedModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    // This runs queued after a press, often with no modal dialog open or none minimised; then it
    // does nothing.
    if (!modal || !modal->isMinimized())
        return;
    // The dialog is restored first, then raised and activated so it is on top and takes the
    // keyboard.
    modal->showNormal();
    modal->raise();
    modal->activateWindow();
}
