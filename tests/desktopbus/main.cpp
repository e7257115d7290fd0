// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/VelmoApplication.h"
#include "resources/ProgramTitle.h"
#include "tests/e2e/Desktop.h"
#include "tests/support/EventWait.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The window runs on an X display of the test's own, since Qt offers its
// D-Bus tray only on a real display platform, and every connection of the
// process reaches a session bus of the test's own. The display has no X11
// tray: the only tray is the one on the bus, there or not as each test says.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const Desktop desktop(kLimit, Desktop::Tray::kNone);
    const PrivateBus bus(kLimit);
    for (const auto &[name, value] : desktop.Environment())
        setenv(name.c_str(), value.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    VelmoApplication app(argc, argv);
    app.SetTitle(ProgramTitle());
    return RUN_ALL_TESTS();
}
