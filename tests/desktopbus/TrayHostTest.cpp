// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the desktop's tray on the session bus, found by the
// program's own watch: a tray's watcher that comes after the window, one that
// does not answer, a host that registers later, and a tray that goes. The
// display has no X11 tray, so the window has a tray only when the bus has one.
//
// Qt decides at the first tray icon of the process how its icons reach the
// tray, for good: these tests come first in the test program, and the first
// starts with no watcher on the bus.

#include "platform/tray/TaskbarHint.h"
#include "platform/tray/TrayHostWatch.h"
#include "tests/desktopbus/BusFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Long past any test: a call under way stays so until it is answered.
constexpr std::chrono::milliseconds kNotInThisTest = 1h;
// Between two asks of a test that waits for the program to ask again.
constexpr std::chrono::milliseconds kSoon = 10ms;

class TrayHostTest : public DesktopBusTest {
protected:
    void TearDown() override
    {
        if (FHeldThread) {
            FHeldThread->Stop();
            QDBusConnection::disconnectFromBus(FHeldBusName);
        }
        DesktopBusTest::TearDown();
    }

    // A window whose tray is the program's watch of the session bus, with
    // the given limits, over a settings file that hides the taskbar button
    // where there is a tray.
    std::unique_ptr<TForm1> OpenWindowWatching(TrayHostWatch::Limits limits)
    {
        MakeFolder("velmo");
        FDir.Write("velmo/globaloptions.velmo", "[interface]\r\ntaskbar=1\r\n");
        TForm1Options options = Options();
        options.trayHost = [limits](QObject *parent) {
            return new TrayHostWatch(QDBusConnection::sessionBus(), limits, parent);
        };
        return std::make_unique<TForm1>(options);
    }

    // The watcher that holds its calls takes the watcher's name, on a
    // connection of its own; the test's own watcher is off the bus.
    void StartHeldWatcher()
    {
        SetWatcherOnBus(false);
        static int connections = 0;
        FHeldBusName = QStringLiteral("held-watcher-%1").arg(++connections);
        FHeldThread = std::make_unique<HeldWatcherThread>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, FHeldBusName), FHeld);
        ASSERT_TRUE(FHeldThread->Start());
    }

    // The window as it is on a desktop with a tray (or without one): its
    // icon in the tray, and its taskbar button hidden as the setting says.
    static void ExpectTrayWays(TForm1 &form, bool tray)
    {
        EXPECT_EQ(form.TrayIcon1->Docked(), tray);
        EXPECT_EQ(form.findChild<TaskbarHint *>()->SkipTaskbar(), tray);
    }

    // With a tray, minimising sends the shown window there, and the icon
    // brings it back.
    static void ExpectMinimisingHidesInTheTray(TForm1 &form)
    {
        form.setWindowState(Qt::WindowMinimized);
        EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
        EXPECT_FALSE(form.windowShown);
        form.TrayIcon1Click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.isMinimized());
    }

    // Runs a call queued on the window's thread: the window takes events.
    static bool QueuedCallRuns(TForm1 &form)
    {
        bool ran = false;
        QMetaObject::invokeMethod(&form, [&ran] { ran = true; }, Qt::QueuedConnection);
        return WaitUntil([&] { return ran; });
    }

    HeldWatcher FHeld;
    QString FHeldBusName;
    std::unique_ptr<HeldWatcherThread> FHeldThread;
};

// A bar that starts after the program: the icon docks once the watcher is on
// the bus, and the window leaves its ways without a tray.
TEST_F(TrayHostTest, AWatcherComingAfterTheWindowDocksTheIcon)
{
    SetWatcherOnBus(false);
    auto form = OpenWindowWatching({TrayHostWatch::kAnswerLimit, TrayHostWatch::kAskAgain});
    form->show();
    // The program's ask has met the empty name by now.
    ProgramRoundTrip();
    ASSERT_TRUE(QueuedCallRuns(*form));
    ExpectTrayWays(*form, false);
    EXPECT_TRUE(ItemService().isEmpty());

    SetWatcherOnBus(true);
    ASSERT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
    ExpectTrayWays(*form, true);
    ExpectMinimisingHidesInTheTray(*form);
}

// A watcher that owns its name but does not answer: the window starts and
// takes events all the while, without a tray, and docks once it answers.
TEST_F(TrayHostTest, WhileTheWatcherDoesNotAnswerTheWindowGoesOnWithoutATray)
{
    StartHeldWatcher();
    auto form = OpenWindowWatching({kNotInThisTest, kNotInThisTest});
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return FHeld.Calls() >= 1; }));
    EXPECT_TRUE(QueuedCallRuns(*form));
    ExpectTrayWays(*form, false);

    FHeld.Answer();
    ASSERT_TRUE(WaitUntil([&] { return !FHeld.RegisteredItems().isEmpty(); }));
    ExpectTrayWays(*form, true);
    ExpectMinimisingHidesInTheTray(*form);
}

// With the program's own limit: no answer in time is no tray for now, and the
// watcher is asked again until it answers.
TEST_F(TrayHostTest, AWatcherSilentPastTheLimitIsAskedAgain)
{
    StartHeldWatcher();
    auto form = OpenWindowWatching({TrayHostWatch::kAnswerLimit, kSoon});
    ASSERT_TRUE(WaitUntil([&] { return FHeld.Calls() >= 2; }));
    EXPECT_FALSE(form->TrayIcon1->Docked());

    FHeld.Answer();
    ASSERT_TRUE(WaitUntil([&] { return !FHeld.RegisteredItems().isEmpty(); }));
    EXPECT_TRUE(form->TrayIcon1->Docked());
}

// A watcher whose host registers after the window asked: asked again later.
TEST_F(TrayHostTest, AHostRegisteringLaterIsFoundByAskingAgain)
{
    FWatcher.SetHostRegistered(false);
    auto form = OpenWindowWatching({TrayHostWatch::kAnswerLimit, kSoon});
    ASSERT_TRUE(WaitUntil([&] { return FWatcher.HostAsked() >= 2; }));
    EXPECT_FALSE(form->TrayIcon1->Docked());
    EXPECT_TRUE(ItemService().isEmpty());

    FWatcher.SetHostRegistered(true);
    ASSERT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
    EXPECT_TRUE(form->TrayIcon1->Docked());
}

// The bar goes: the window takes up its ways without a tray until it comes
// back, when the icon registers again.
TEST_F(TrayHostTest, WhenTheTrayGoesTheWindowKeepsToItsWaysWithoutOne)
{
    auto form = OpenWindowWatching({TrayHostWatch::kAnswerLimit, TrayHostWatch::kAskAgain});
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
    auto *hint = form->findChild<TaskbarHint *>();
    ASSERT_TRUE(WaitUntil([&] { return hint->SkipTaskbar(); }));

    SetWatcherOnBus(false);
    ASSERT_TRUE(WaitUntil([&] { return !hint->SkipTaskbar(); }));
    form->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());

    const qsizetype registered = FWatcher.RegisteredStatusNotifierItems().size();
    SetWatcherOnBus(true);
    EXPECT_TRUE(WaitUntil([&] { return hint->SkipTaskbar(); }));
    EXPECT_TRUE(WaitUntil([&] { return FWatcher.RegisteredStatusNotifierItems().size() > registered; }));
}

}  // namespace
