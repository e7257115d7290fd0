// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

// A modal dialog takes the input of every other window of the program: once
// the user has minimised it, the main window, its menus and the tray icon
// ignore the mouse, and nothing would bring the dialog back. While a modal
// dialog is minimised, a mouse button pressed on any window of the program
// brings the dialog back to the front.
//
// The press is seen among the window system's own events (X11, where Qt gets
// the mouse through the X input extension when the server has it), since Qt
// drops the input of the windows a modal dialog blocks before any handler
// sees it. Elsewhere it does nothing.
class ModalRecall : public QAbstractNativeEventFilter {
public:
    // inputExtension: the major opcode of the X input extension on the
    // application's connection (X11InputExtension), 0 for none.
    explicit ModalRecall(uint8_t inputExtension);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool IsButtonPress(const void *message) const;

    const uint8_t FInputExtension;
};

// The major opcode of the X server's input extension, through which Qt gets
// the mouse, on the application's X11 connection; 0 without X11 or without
// the extension. Asks the server: call it once the application object exists.
uint8_t X11InputExtension();

// Shows the active modal dialog again when it is minimised: in its normal
// state, raised over the other windows and active. Otherwise does nothing.
void RecallMinimizedModal();
