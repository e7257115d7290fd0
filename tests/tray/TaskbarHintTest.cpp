// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray/TaskbarHint.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Without X11 the hint changes nothing about the window: it stays as it was,
// visible or not, with its flags and state, and nothing fails.
TEST(TaskbarHint, WithoutX11SettingItLeavesTheWindowAsItWas)
{
    // The hint acts only through X11, so this test is meaningful only where the platform is not
    // xcb. There it checks that the hint leaves the window untouched.
    ASSERT_NE(QGuiApplication::platformName(), QLatin1String("xcb"));
    struct Case {
        bool shown;
        bool skip;
    };
    // The four cases cover every pair of shown and skip values, each checked once.
    const std::vector<Case> cases = {{false, true}, {false, false}, {true, true}, {true, false}};
    for (const Case &c : cases) {
        QWidget window;
        if (c.shown) {
            window.show();
            // Waiting for exposure makes the shown cases have a native window before the hint is
            // set, as the check below expects.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        const Qt::WindowFlags flags = window.windowFlags();
        SetSkipTaskbar(&window, c.skip);
        EXPECT_EQ(window.isVisible(), c.shown);
        EXPECT_EQ(window.windowFlags(), flags);
        EXPECT_EQ(window.windowState(), Qt::WindowNoState);
        // Setting the hint on a hidden window must not create its native window as a side effect.
        EXPECT_EQ(window.windowHandle() != nullptr, c.shown) << "a hidden window is not created";
    }
}

TEST(TaskbarHint, KeepsTheSettingAcrossHideAndShow)
{
    QWidget window;
    // The window is the hint's QObject parent, so it deletes the hint; the test never deletes it.
    auto *hint = new TaskbarHint(&window);
    EXPECT_EQ(hint->parent(), &window);
    EXPECT_FALSE(hint->SkipTaskbar());

    // The setting is made once, and then two show and hide rounds must neither lose it nor change
    // the window's flags.
    hint->SetSkipTaskbar(true);
    const Qt::WindowFlags flags = window.windowFlags();
    for (int round = 0; round < 2; ++round) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.isVisible());
        window.hide();
        EXPECT_TRUE(hint->SkipTaskbar());
    }
    EXPECT_EQ(window.windowFlags(), flags);

    // Clearing it afterwards must still read back false, and the window must still show normally.
    hint->SetSkipTaskbar(false);
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(hint->SkipTaskbar());
}

}  // namespace
