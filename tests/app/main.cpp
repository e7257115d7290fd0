// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/VelmoApplication.h"
#include "resources/ProgramTitle.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Runs first so that gtest takes its own flags out of argc and argv before the application
    // sees them.
    testing::InitGoogleTest(&argc, argv);
    VelmoApplication app(argc, argv);
    app.SetTitle(ProgramTitle());
    return RUN_ALL_TESTS();
}
