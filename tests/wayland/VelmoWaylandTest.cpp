// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a Wayland desktop (sway with waybar's tray, mako for
// notifications), driven with a pointer of the test's own and read back from
// screenshots, the compositor's window tree and the notification daemon.

#include "tests/support/EventWait.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMailbox.h"
#include "tests/wayland/TrayLook.h"
#include "tests/wayland/WaylandDesktop.h"
#include "tests/wayland/WaylandProgram.h"

#include "platform/CodePage.h"
#include "resources/Version.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// Generous bounds: a sanitizer build on a busy machine starts and paints
// slowly. Only a failing test waits this long.
constexpr auto kLimit = 90s;
// Between two looks at the screen, the window tree or the notifications.
constexpr auto kLookStep = 100ms;

const std::string kMainTitle = std::string("Велмо (Velmo) v") + kVelmoVersion;
// A mailbox with three new letters, and one whose letters are all read.
const std::string kFreshName = "Дом";
const std::string kReadName = "Работа";
const std::string kNotificationSummary = "Новые письма";
const std::string kNotificationBody = kFreshName + ": 3";

std::string ShotPath(const std::string &name)
{
    std::filesystem::create_directories(VELMO_WAYLAND_SHOTS);
    return std::string(VELMO_WAYLAND_SHOTS) + "/" + name + ".png";
}

// The compositor's windows of one process: visible ones, by title.
struct ProgramWindow {
    std::string title;
    bool visible = false;
};

void CollectWindows(const QJsonObject &node, qint64 pid, std::vector<ProgramWindow> &windows)
{
    if (node.value("pid").toInteger(-1) == pid)
        windows.push_back({node.value("name").toString().toStdString(), node.value("visible").toBool()});
    for (const char *children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(children).toArray())
            CollectWindows(child.toObject(), pid, windows);
    }
}

// A notification as the daemon lists it: its summary and body.
struct Notification {
    std::string summary;
    std::string body;
};

// makoctl's list: {"type": "aa{sv}", "data": [[{"summary": {"type": "s", "data": ...}, ...}, ...]]}
std::vector<Notification> ParseNotifications(const std::string &json)
{
    std::vector<Notification> notifications;
    const QJsonArray outer = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value("data").toArray();
    for (const QJsonValue list : outer) {
        for (const QJsonValue entry : list.toArray()) {
            const QJsonObject fields = entry.toObject();
            notifications.push_back({fields.value("summary").toObject().value("data").toString().toStdString(),
                                     fields.value("body").toObject().value("data").toString().toStdString()});
        }
    }
    return notifications;
}

class VelmoWaylandTest : public testing::Test {
protected:
    void SetUp() override { FDesktop = std::make_unique<WaylandDesktop>(kLimit); }

    void TearDown() override
    {
        if (!FProgram)
            return;
        // A sanitizer's report ends the program: it must still run here.
        EXPECT_TRUE(FProgram->Process().Running()) << "the program ended during the test";
        FProgram.reset();
    }

    // A mailbox folder with its options file, on one of the test's servers.
    void AddMailbox(const std::string &name, const ScriptedPop3Server &server, const std::string &letter)
    {
        WriteMailboxFolder(FWork, name, server.Port(), letter);
    }

    // Starts the program on the desktop in the work folder, with
    // notifications asked for, and waits for its main window.
    void StartProgram()
    {
        std::filesystem::create_directories(FWork.File("velmo"));
        FWork.Write("velmo/globaloptions.velmo", "[interface]\r\nnotify=1\r\n");
        FProgram = std::make_unique<WaylandProgram>(*FDesktop, VELMO_PROGRAM, FWork);
        ASSERT_TRUE(PollEvery(kLookStep, [&] { return MainWindowVisible() || !FProgram->Process().Running(); },
                              kLimit)
                    && FProgram->Process().Running())
            << "no visible main window titled " << kMainTitle;
    }

    std::vector<ProgramWindow> Windows() const
    {
        std::vector<ProgramWindow> windows;
        const QJsonDocument tree = QJsonDocument::fromJson(QByteArray::fromStdString(FDesktop->Tree()));
        CollectWindows(tree.object(), FProgram->Pid(), windows);
        return windows;
    }

    // The program's windows, for failure messages.
    std::string DescribeWindows() const
    {
        std::string text;
        for (const ProgramWindow &window : Windows())
            text += "\n  \"" + window.title + "\"" + (window.visible ? " visible" : " not visible");
        return text.empty() ? "\n  none" : text;
    }

    bool MainWindowVisible() const
    {
        for (const ProgramWindow &window : Windows()) {
            if (window.title == kMainTitle && window.visible)
                return true;
        }
        return false;
    }

    // The bar's letter box on a fresh screenshot kept at `path`.
    std::optional<QRect> TrayPicture(const std::string &path) const
    {
        const QImage screen = FDesktop->Screenshot(path);
        return traylook::FindLetterBox(screen, QRect(0, 0, screen.width(), WaylandDesktop::BarHeight()));
    }

    // Waits until the bar shows the letter box (or, `shown` false, no longer
    // shows it); the last screenshot stays at `path`.
    std::optional<QRect> WaitForTrayPicture(bool shown, const std::string &path) const
    {
        std::optional<QRect> picture;
        PollEvery(kLookStep, [&] {
            picture = TrayPicture(path);
            return picture.has_value() == shown;
        }, kLimit);
        return picture;
    }

    ScriptedPop3Server FFresh{
        Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 c3", "+OK 2 c2", "+OK 1 c1", "+OK bye"})};
    ScriptedPop3Server FRead{Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 r2", "+OK bye"})};
    TempDir FWork;
    std::unique_ptr<WaylandDesktop> FDesktop;
    std::unique_ptr<WaylandProgram> FProgram;  // ended before the desktop
};

TEST_F(VelmoWaylandTest, TrayPictureBlinksInTheBarWhileAMailboxHasNewLetters)
{
    AddMailbox(kFreshName, FFresh, "0");
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // The picture, then the blank place, then the picture again: it blinks.
    const std::optional<QRect> first = WaitForTrayPicture(true, ShotPath("tray-picture"));
    ASSERT_TRUE(first) << "no letter box in the bar: " << ShotPath("tray-picture");
    // In the tray, at the bar's right end, no bigger than the tray's slot.
    EXPECT_GT(first->left(), WaylandDesktop::Width() / 2);
    EXPECT_LE(first->height(), WaylandDesktop::BarHeight());
    EXPECT_FALSE(WaitForTrayPicture(false, ShotPath("tray-blank")))
        << "the letter box does not blink: " << ShotPath("tray-blank");
    EXPECT_TRUE(WaitForTrayPicture(true, ShotPath("tray-picture-again")))
        << "the letter box does not come back: " << ShotPath("tray-picture-again");
}

TEST_F(VelmoWaylandTest, TrayClickHidesTheWindowAndASecondClickShowsIt)
{
    // No new letters: the picture stays, so it is there to be clicked.
    AddMailbox(kReadName, FRead, "r2");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::optional<QRect> picture = WaitForTrayPicture(true, ShotPath("tray-steady"));
    ASSERT_TRUE(picture) << "no letter box in the bar: " << ShotPath("tray-steady");

    // Two clicks at points further apart than a double click allows, so
    // that the bar sees two single clicks however quickly they follow.
    const int apart = picture->width() / 4;
    FDesktop->Click(picture->center().x() - apart, picture->center().y());
    EXPECT_TRUE(PollEvery(kLookStep, [&] { return !MainWindowVisible(); }, kLimit))
        << "the main window stays after a click on the tray; windows:" << DescribeWindows();
    FDesktop->Click(picture->center().x() + apart, picture->center().y());
    EXPECT_TRUE(PollEvery(kLookStep, [&] { return MainWindowVisible(); }, kLimit))
        << "the main window does not come back after a second click; windows:" << DescribeWindows();
}

TEST_F(VelmoWaylandTest, NewLettersShowANotification)
{
    FDesktop->StartNotifications(kLimit);
    AddMailbox(kFreshName, FFresh, "0");
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    std::vector<Notification> seen;
    const bool shown = PollEvery(kLookStep, [&] {
        seen = ParseNotifications(FDesktop->Notifications());
        for (const Notification &notification : seen) {
            if (notification.summary == kNotificationSummary && notification.body == kNotificationBody)
                return true;
        }
        return false;
    }, kLimit);
    // The popup as mako draws it, kept for a look.
    FDesktop->Screenshot(ShotPath("notification"));
    std::cout << "notification screenshot: " << ShotPath("notification") << std::endl;
    std::string listed;
    for (const Notification &notification : seen)
        listed += "\n  " + notification.summary + " / " + notification.body;
    EXPECT_TRUE(shown) << "no notification \"" << kNotificationSummary << "\" / \"" << kNotificationBody
                       << "\"; listed:" << listed;
}

}  // namespace
