// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray/TrayIcon.h"
#include "resources/TrayPictures.h"
#include "resources/Version.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Docking in the constructor means every TEST_F starts with the native icon already present.
class TrayIconTest : public ::testing::Test {
protected:
    TrayIconTest() { tray.Dock(); }

    // The QSystemTrayIcon the wrapper drives.
    QSystemTrayIcon *Native() { return tray.findChild<QSystemTrayIcon *>(); }

    // Renders at 32 x 32 with a pixel ratio of 1 and converts to ARGB32, so the result compares
    // pixel for pixel with Picture's output under ==.
    QImage Shown()
    {
        return Native()->icon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(
            QImage::Format_ARGB32);
    }

    // Reads the same list the tray was built from, so an equal image means the tray shows exactly
    // that entry.
    static QImage Picture(int index)
    {
        return traypictures::ImageList().at(index).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    QWidget window;
    // Declared after `window`, so it is built after it and destroyed before it, as members go in
    // reverse order.
    TrayIcon tray{&window, traypictures::ImageList()};
};

// An empty image counts as fully transparent, because the loops never run.
bool FullyTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

TEST_F(TrayIconTest, VisibleOnceDockedWithTheNormalPicture)
{
    ASSERT_NE(Native(), nullptr);
    EXPECT_TRUE(tray.Docked());
    EXPECT_TRUE(Native()->isVisible());
    // Index 0 is traypictures::kNormal, so a fresh icon shows the normal picture.
    EXPECT_EQ(tray.IconIndex(), 0);
    EXPECT_EQ(Shown(), Picture(traypictures::kNormal));
    // Docking again changes nothing.
    tray.Dock();
    // A second Dock must reuse the existing native icon rather than add another child.
    EXPECT_EQ(tray.findChildren<QSystemTrayIcon *>().size(), 1);
}

// Until it is docked the icon is not in the tray at all, so Qt does not yet
// decide how icons reach the tray; what is set meanwhile shows once it is.
TEST(TrayIcon, KeepsWhatIsSetUntilItIsDocked)
{
    QWidget window;
    QMenu menu;
    TrayIcon tray(&window, traypictures::ImageList());
    tray.SetIconIndex(traypictures::kError);
    tray.SetHint(QStringLiteral("Всего писем: 1"));
    tray.SetPopupMenu(&menu);
    EXPECT_FALSE(tray.Docked());
    // Before Dock no native icon exists, so the index, hint and menu set above can only be stored
    // in the wrapper.
    EXPECT_EQ(tray.findChild<QSystemTrayIcon *>(), nullptr);
    EXPECT_EQ(tray.Hint(), QStringLiteral("Всего писем: 1"));

    tray.Dock();
    auto *native = tray.findChild<QSystemTrayIcon *>();
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->isVisible());
    // After Dock, the stored hint, menu and kError picture all reach the new native icon.
    EXPECT_EQ(native->toolTip(), QStringLiteral("Всего писем: 1"));
    EXPECT_EQ(native->contextMenu(), &menu);
    EXPECT_EQ(native->icon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32),
              traypictures::ImageList().at(traypictures::kError).toImage().convertToFormat(QImage::Format_ARGB32));
}

// The list holds two pictures, so 2 (kBlank), -1 and 7 all fall outside it and show a blank
// picture. IconIndex still reads back exactly the value set, out of range or not.
TEST_F(TrayIconTest, IconIndexShowsItsPictureOrABlankOneAndReadsBack)
{
    struct Case {
        int index;
        int picture;  // -1: blank
    };
    const std::vector<Case> cases = {
        {1, 1}, {2, -1}, {0, 0}, {2, -1}, {1, 1}, {-1, -1}, {7, -1}, {0, 0},
    };
    for (const Case &c : cases) {
        tray.SetIconIndex(c.index);
        EXPECT_EQ(tray.IconIndex(), c.index);
        const QImage shown = Shown();
        if (c.picture < 0) {
            EXPECT_TRUE(FullyTransparent(shown)) << "index " << c.index;
        } else {
            EXPECT_EQ(shown, Picture(c.picture)) << "index " << c.index;
        }
    }
}

TEST_F(TrayIconTest, HintIsKeptWithItsLineFeeds)
{
    // A one-line version text, three lines joined by line feeds, and an empty string must all
    // reach the tooltip unchanged.
    const std::vector<QString> hints = {
        QStringLiteral("Velmo v") + QLatin1String(kVelmoVersion),
        QStringLiteral("Всего писем: 12\nНовых писем: 3\nОшибок : 1"),
        QString(),
    };
    for (const QString &hint : hints) {
        tray.SetHint(hint);
        EXPECT_EQ(tray.Hint(), hint);
        EXPECT_EQ(Native()->toolTip(), hint);
    }
}

TEST_F(TrayIconTest, PopupMenuIsTheTrayIconsContextMenu)
{
    QMenu menu;
    tray.SetPopupMenu(&menu);
    EXPECT_EQ(Native()->contextMenu(), &menu);
}

// Only Trigger and DoubleClick count as clicks. For example, Trigger, Context, Trigger gives 2,
// because the Context press in the middle adds nothing.
TEST_F(TrayIconTest, EveryLeftButtonPressRaisesOnClick)
{
    struct Case {
        std::vector<QSystemTrayIcon::ActivationReason> activations;
        int clicks;
    };
    const std::vector<Case> cases = {
        {{QSystemTrayIcon::Trigger}, 1},
        {{QSystemTrayIcon::Context}, 0},
        {{QSystemTrayIcon::MiddleClick}, 0},
        {{QSystemTrayIcon::Unknown}, 0},
        // A double click as X11 reports it: its second press comes as DoubleClick.
        {{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}, 2},
        {{QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::Trigger}, 2},
    };
    for (const Case &c : cases) {
        int clicks = 0;
        // Connecting anew for each case and disconnecting after it keeps counts from adding up
        // across cases.
        const auto connection = QObject::connect(&tray, &TrayIcon::OnClick, [&clicks] { ++clicks; });
        for (QSystemTrayIcon::ActivationReason reason : c.activations)
            emit Native()->activated(reason);
        QObject::disconnect(connection);
        EXPECT_EQ(clicks, c.clicks) << "first reason " << c.activations.front();
    }
}

// The handlers record the window's visibility at the moment each signal fires. The expected list
// shows that OnMinimize comes after the hide and OnRestore after the show.
TEST_F(TrayIconTest, MinimizeHidesAndRestoreShowsThenTheirEventsRunInOrder)
{
    std::vector<std::string> events;
    QObject::connect(&tray, &TrayIcon::OnMinimize, [&] {
        events.push_back(window.isVisible() ? "minimize, window shown" : "minimize, window hidden");
    });
    QObject::connect(&tray, &TrayIcon::OnRestore, [&] {
        events.push_back(window.isVisible() ? "restore, window shown" : "restore, window hidden");
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    tray.Minimize();
    EXPECT_FALSE(window.isVisible());
    tray.Restore();
    EXPECT_TRUE(window.isVisible());
    tray.Minimize();

    const std::vector<std::string> expected = {
        "minimize, window hidden", "restore, window shown", "minimize, window hidden"};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TrayIconTest, RestoreActivatesTheWindow)
{
    // Another window takes focus first, so Restore must activate the main window itself rather
    // than find it already active.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    tray.Minimize();
    tray.Restore();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(TrayIconTest, RestoreUndoesMinimisingAndKeepsTheOtherStates)
{
    struct Case {
        Qt::WindowStates before;
        Qt::WindowStates after;
    };
    // Restore clears only the minimised bit. For example, Minimized | Maximized becomes Maximized,
    // while a window without the minimised bit keeps its state.
    const std::vector<Case> cases = {
        {Qt::WindowNoState, Qt::WindowNoState},
        {Qt::WindowMinimized, Qt::WindowNoState},
        {Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowMaximized, Qt::WindowMaximized},
    };
    for (const Case &c : cases) {
        // The state is set explicitly each round, so nothing carries over from the previous case.
        window.setWindowState(c.before);
        window.show();
        tray.Minimize();
        tray.Restore();
        EXPECT_TRUE(window.isVisible()) << "state before " << c.before.toInt();
        EXPECT_EQ(window.windowState(), c.after) << "state before " << c.before.toInt();
    }
}

}  // namespace
