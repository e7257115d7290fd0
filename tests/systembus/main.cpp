// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/VelmoApplication.h"
#include "resources/ProgramTitle.h"
#include "tests/support/EventWait.h"
#include "tests/support/PrivateBus.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Every connection of the process to the system bus reaches a bus of the
// test's own, where the test's stand-ins of the login manager and the network
// manager run. The window runs on the offscreen platform.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const PrivateBus bus(kLimit);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
    VelmoApplication app(argc, argv);
    app.SetTitle(ProgramTitle());
    return RUN_ALL_TESTS();
}
