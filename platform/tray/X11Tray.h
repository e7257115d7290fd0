// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether an X11 system tray, which docks icons the XEmbed way, holds the
// system tray selection (_NET_SYSTEM_TRAY_S<screen>) of a screen of the
// display the program runs on. One round trip to the X server per screen;
// false off X11.
bool HasX11SystemTray();
