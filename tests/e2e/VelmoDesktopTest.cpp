// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a real X desktop (Xvfb, openbox, trayer), driven as a
// user drives it: keys and clicks through XTEST, what it shows read back from
// screenshots, its files from the disk.

#include "tests/e2e/Desktop.h"
#include "tests/e2e/DesktopTools.h"
#include "tests/e2e/TablePicture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventWait.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMailbox.h"

#include "platform/CodePage.h"
#include "resources/Version.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;
using desktop::WindowId;

// Generous bounds: a sanitizer build on a busy machine starts and paints
// slowly. Only a failing test waits this long.
constexpr auto kLimit = 90s;
// Between two looks at the screen or the window tree.
constexpr auto kLookStep = 100ms;

const std::string kMainTitle = std::string("Велмо (Velmo) v") + kVelmoVersion;
const std::string kCreateTitle = "Настройки нового ящика";
const std::string kConfirmTitle = "Подтверждение";
// The confirmation's "Да" button: its top-left corner and size in the dialog.
constexpr QPoint kYesButton(64, 80);
constexpr QSize kButtonSize(75, 23);

// Mailboxes at start, one per table row in the order the settings folder lists
// them: one with new letters, one checked without new letters, one whose
// password the server refuses.
const std::string kFreshName = "Дом";
const std::string kReadName = "Работа";
const std::string kRefusedName = "Старый";

using namespace tablecolour;

// Rows by the last check of their mailbox, not selected and selected (the
// current row), and a row that shows nothing.
const RowLook kNew{false, kNewLetters};
const RowLook kNewCurrent{true, kNewLettersSelected};
const RowLook kRead{false, kChecked};
const RowLook kReadCurrent{true, kCheckedSelected};
const RowLook kRefused{false, kFailed};
const RowLook kRefusedCurrent{true, kFailedSelected};
const RowLook kNoRow{false, std::nullopt};

std::string Describe(const std::vector<RowLook> &rows)
{
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i)
        text += "\n  row " + std::to_string(i + 1) + ": " + Describe(rows[i]);
    return text;
}

bool EndedWithZero(const std::optional<int> &status)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

class VelmoDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        AddMailbox(kFreshName, FFresh, "c1");
        AddMailbox(kReadName, FRead, "r2");
        AddMailbox(kRefusedName, FRefusing, "0");
        FDesktop = std::make_unique<Desktop>(kLimit);
        StartProgram();
    }

    // A mailbox folder with its options file, on one of the test's servers.
    void AddMailbox(const std::string &name, const ScriptedPop3Server &server, const std::string &letter)
    {
        WriteMailboxFolder(FWork, name, server.Port(), letter);
    }

    // The program in the work folder, on the test's desktop.
    Launch ProgramLaunch() const
    {
        Launch launch{FWork.Path(), FDesktop->Environment(), -1, false};
        launch.environment["QT_QPA_PLATFORM"] = "xcb";
        return launch;
    }

    // Starts the program and finds its main window and its icon in the tray.
    void StartProgram()
    {
        FProgram = std::make_unique<ChildProcess>(std::vector<std::string>{VELMO_PROGRAM}, ProgramLaunch());
        std::optional<WindowId> main;
        ASSERT_TRUE(PollEvery(kLookStep, [&] {
            main = desktop::FindWindow(*FDesktop, FProgram->Pid(), kMainTitle);
            return main.has_value() || !FProgram->Running();
        }, kLimit) && main) << "no main window titled " << kMainTitle;
        FMain = *main;
        std::optional<WindowId> icon;
        ASSERT_TRUE(PollEvery(kLookStep, [&] { return (icon = TrayIcon()).has_value(); }, kLimit))
            << "no window of the program inside the tray";
        FIcon = *icon;
    }

    // The program's window that the tray holds.
    std::optional<WindowId> TrayIcon() const
    {
        for (WindowId tray : desktop::WindowsOf(*FDesktop, FDesktop->TrayPid(), false)) {
            for (WindowId inside : desktop::Descendants(*FDesktop, tray)) {
                if (desktop::WindowPid(*FDesktop, inside) == FProgram->Pid())
                    return inside;
            }
        }
        return std::nullopt;
    }

    std::string ShotPath(const std::string &name) const { return FShots.File(name + ".png"); }

    // The first `count` data rows of the table as the screen shows them.
    std::vector<RowLook> Rows(int count, const std::string &path) const
    {
        const TablePicture table(desktop::Screenshot(*FDesktop, FMain, path));
        std::vector<RowLook> rows;
        if (!table.Found())
            return rows;
        for (int row = 1; row <= count; ++row)
            rows.push_back(table.Row(row));
        return rows;
    }

    // Waits until the table's first rows look as expected; the last
    // screenshot stays at `path`. Fatal: the later steps build on the rows.
    void ExpectRows(const std::vector<RowLook> &expected, const std::string &path) const
    {
        std::vector<RowLook> seen;
        ASSERT_TRUE(PollEvery(kLookStep, [&] {
            seen = Rows(static_cast<int>(expected.size()), path);
            return seen == expected;
        }, kLimit)) << "expected" << Describe(expected) << "\nseen" << Describe(seen)
                    << "\nscreenshot " << path;
    }

    // Waits until the window has the keyboard focus, asking the window
    // manager for it once. Throws when it does not: the next keys would go
    // astray.
    void Focus(WindowId window) const
    {
        if (desktop::ActiveWindow(*FDesktop) != window)
            desktop::Activate(*FDesktop, window);
        if (!PollEvery(kLookStep, [&] { return desktop::ActiveWindow(*FDesktop) == window; }, kLimit))
            throw std::runtime_error("window " + std::to_string(window) + " ("
                                     + desktop::WindowName(*FDesktop, window) + ") does not get the focus");
    }

    // Waits for a window of the program with that title, other than the main
    // window, to get the focus; throws when none does.
    WindowId FocusedDialog(const std::string &title) const
    {
        std::optional<WindowId> dialog;
        PollEvery(kLookStep, [&] {
            const std::optional<WindowId> active = desktop::ActiveWindow(*FDesktop);
            if (active && *active != FMain && desktop::WindowPid(*FDesktop, *active) == FProgram->Pid()
                && desktop::WindowName(*FDesktop, *active) == title)
                dialog = active;
            return dialog.has_value();
        }, kLimit);
        if (!dialog)
            throw std::runtime_error("no window titled " + title + " got the focus");
        return *dialog;
    }

    bool Viewable(WindowId window) const { return desktop::IsViewable(*FDesktop, window); }

    // Waits until the main window has the keyboard focus without asking the
    // window manager for it. Fatal: the next keys would go nowhere.
    void ExpectMainWindowFocused(const std::string &when) const
    {
        ASSERT_TRUE(PollEvery(kLookStep, [&] { return desktop::ActiveWindow(*FDesktop) == FMain; }, kLimit))
            << "the main window has no keyboard focus " << when;
    }

    // Ctrl+X in the main window: the program ends at once with status 0.
    void QuitWithCtrlX() const
    {
        Focus(FMain);
        desktop::Key(*FDesktop, "ctrl+x");
        EXPECT_TRUE(EndedWithZero(FProgram->WaitForExit(kLimit))) << "the program did not end with 0";
    }

    // Insert in the main window, then the create dialog filled by keys: the
    // name, server 127.0.0.1, the port (its preset selected by the Tab), the
    // connection security passed over as preset, user "tester", password
    // "pw 1", 5 minutes; Enter saves. Waits until the dialog has closed.
    void CreateByKeys(const std::string &name, const std::string &port) const
    {
        Focus(FMain);
        desktop::Key(*FDesktop, "Insert");
        const WindowId dialog = FocusedDialog(kCreateTitle);
        desktop::Type(*FDesktop, name);
        for (const std::string &field : {std::string("127.0.0.1"), port, std::string(), std::string("tester"),
                                         std::string("pw 1"), std::string("5")}) {
            desktop::Key(*FDesktop, "Tab");
            if (!field.empty())
                desktop::Type(*FDesktop, field);
        }
        desktop::Key(*FDesktop, "Return");
        EXPECT_TRUE(PollEvery(kLookStep, [&] { return !Viewable(dialog); }, kLimit)) << "the dialog stays open";
    }

    // The options file CreateByKeys writes for a mailbox of that name.
    static std::string CreatedOptions(const std::string &name, const std::string &port)
    {
        return "[user]\r\nhost=127.0.0.1\r\nport=" + port
            + "\r\nuser=tester\r\npassword=pw 1\r\ntime=5\r\nletter=0\r\nnamemail=" + name
            + "\r\nsecurity=auto\r\n";
    }

    // Delete in the focused main window, answered "Да" with a click; the
    // folder's report, captioned with the program's title, closed with OK.
    void DeleteCurrentByKeys() const
    {
        desktop::Key(*FDesktop, "Delete");
        const WindowId confirm = FocusedDialog(kConfirmTitle);
        desktop::Click(*FDesktop, confirm, kYesButton.x() + kButtonSize.width() / 2,
                       kYesButton.y() + kButtonSize.height() / 2);
        const WindowId report = FocusedDialog(kMainTitle);
        desktop::Key(*FDesktop, "Return");
        EXPECT_TRUE(PollEvery(kLookStep, [&] { return !Viewable(report) && !Viewable(confirm); }, kLimit));
    }

    ScriptedPop3Server FFresh{
        Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 c3", "+OK 2 c2", "+OK 1 c1", "+OK bye"})};
    ScriptedPop3Server FRead{Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 r2", "+OK bye"})};
    ScriptedPop3Server FRefusing{Replies({"+OK ready", "+OK", "-ERR wrong password"})};
    TempDir FWork;
    TempDir FShots;
    std::unique_ptr<Desktop> FDesktop;
    std::unique_ptr<ChildProcess> FProgram;  // ended before the desktop
    WindowId FMain = 0;
    WindowId FIcon = 0;
};

TEST_F(VelmoDesktopTest, RowsTakeTheColourOfTheirLastCheck)
{
    // The first row is the current one: blue, with its light text.
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("start")));

    Focus(FMain);
    desktop::Key(*FDesktop, "Down");
    desktop::Key(*FDesktop, "Down");
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNew, kRead, kRefusedCurrent}, ShotPath("third")));
    desktop::Key(*FDesktop, "Up");
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNew, kReadCurrent, kRefused}, ShotPath("second")));

    QuitWithCtrlX();
}

TEST_F(VelmoDesktopTest, InsertCreatesAMailboxAndDeleteRemovesIt)
{
    ScriptedPop3Server created(Replies({"+OK ready", "+OK", "+OK", "+OK 1 100", "+OK 1 n1", "+OK bye"}));
    const std::string port = std::to_string(created.Port());
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("start")));

    CreateByKeys("Test", port);
    const std::string options = CreatedOptions("Test", port);
    EXPECT_TRUE(PollEvery(kLookStep, [&] { return FWork.Read("velmo/Test/options.velmo") == options; }, kLimit))
        << "options file:\n" << FWork.Read("velmo/Test/options.velmo");
    // Checked at once, with the account typed: one new letter makes it green.
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused, kNew}, ShotPath("created")));
    EXPECT_EQ(created.Received(0), "CAPA\r\nUSER tester\r\nPASS pw 1\r\nSTAT\r\nUIDL 1\r\nQUIT\r\n");

    // A click makes the new row current: the three colours above it.
    {
        const TablePicture table(desktop::Screenshot(*FDesktop, FMain, ShotPath("before-click")));
        ASSERT_TRUE(table.Found());
        desktop::Click(*FDesktop, FMain, table.RowPoint(4).x(), table.RowPoint(4).y());
    }
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNew, kRead, kRefused, kNewCurrent}, VELMO_SCREENSHOT));
    std::cout << "main window screenshot: " << VELMO_SCREENSHOT << std::endl;

    DeleteCurrentByKeys();
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNew, kRead, kRefusedCurrent, kNoRow}, ShotPath("deleted")));
    EXPECT_FALSE(std::filesystem::exists(FWork.File("velmo/Test")));
    EXPECT_TRUE(std::filesystem::exists(FWork.File("velmo/" + kReadName + "/options.velmo")));

    QuitWithCtrlX();
}

// A name typed with blanks around it is the mailbox's name without them, in
// its folder and its file: after a restart the mailbox loads under that name,
// and deleting it removes it for good.
TEST_F(VelmoDesktopTest, ANameWithBlankEdgesIsTheSameMailboxAfterARestart)
{
    ScriptedPop3Server created(Replies({"+OK ready", "+OK", "+OK", "+OK 1 100", "+OK 1 n1", "+OK bye"}));
    const std::string port = std::to_string(created.Port());
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("start")));

    CreateByKeys(" sp ", port);
    const std::string options = CreatedOptions("sp", port);
    EXPECT_TRUE(PollEvery(kLookStep, [&] { return FWork.Read("velmo/sp/options.velmo") == options; }, kLimit))
        << "options file:\n" << FWork.Read("velmo/sp/options.velmo");
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused, kNew}, ShotPath("created")));
    QuitWithCtrlX();

    // "sp" sorts before the Cyrillic names: the first row now, and current.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kNew, kRead, kRefused}, ShotPath("restarted")));
    Focus(FMain);
    DeleteCurrentByKeys();
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused, kNoRow}, ShotPath("deleted")));
    EXPECT_FALSE(std::filesystem::exists(FWork.File("velmo/sp")));
    QuitWithCtrlX();

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused, kNoRow}, ShotPath("third-start")));
    QuitWithCtrlX();
}

TEST_F(VelmoDesktopTest, TrayIconClickHidesAndShowsTheWindow)
{
    ASSERT_TRUE(PollEvery(kLookStep, [&] { return Viewable(FMain); }, kLimit));
    const QSize icon = desktop::WindowSize(*FDesktop, FIcon);

    desktop::Click(*FDesktop, FIcon, icon.width() / 2, icon.height() / 2);
    EXPECT_TRUE(PollEvery(kLookStep, [&] { return !Viewable(FMain); }, kLimit)) << "the window stays shown";
    EXPECT_TRUE(Viewable(FIcon));

    desktop::Click(*FDesktop, FIcon, icon.width() / 2, icon.height() / 2);
    EXPECT_TRUE(PollEvery(kLookStep, [&] { return Viewable(FMain); }, kLimit)) << "the window stays hidden";
    // Back as it was, table and all.
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("restored")));

    QuitWithCtrlX();
}

// A later start, with the same folder and environment, asks the running copy
// for its window and ends: the window hidden in the tray comes back, shown and
// active, table and all.
TEST_F(VelmoDesktopTest, ASecondStartBringsBackTheWindowHiddenInTheTray)
{
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("start")));
    const QSize icon = desktop::WindowSize(*FDesktop, FIcon);
    desktop::Click(*FDesktop, FIcon, icon.width() / 2, icon.height() / 2);
    ASSERT_TRUE(PollEvery(kLookStep, [&] { return !Viewable(FMain); }, kLimit)) << "the window stays shown";

    ChildProcess second({VELMO_PROGRAM}, ProgramLaunch());
    EXPECT_TRUE(EndedWithZero(second.WaitForExit(kLimit))) << "the second start did not end with 0";
    EXPECT_TRUE(PollEvery(kLookStep, [&] {
        return Viewable(FMain) && desktop::ActiveWindow(*FDesktop) == FMain;
    }, kLimit)) << "the window is not back with the keyboard focus";
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("requested")));
    EXPECT_TRUE(FProgram->Running());

    QuitWithCtrlX();
}

// The dialogs ask for a frame without minimise and maximise buttons; openbox
// keeps the minimise button all the same. A modal dialog minimised from it
// takes its owner, the main window, along (which the program then hides in
// the tray), and comes back at a click on the tray icon.
TEST_F(VelmoDesktopTest, AMinimisedDialogComesBackAtAClickOnTheTrayIcon)
{
    constexpr uint32_t kFunctionsGiven = 1, kDecorationsGiven = 2;
    constexpr uint32_t kMinimizeFunction = 1 << 3, kMaximizeFunction = 1 << 4;
    constexpr uint32_t kMinimizeButton = 1 << 5, kMaximizeButton = 1 << 6;
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("start")));
    Focus(FMain);
    desktop::Key(*FDesktop, "Insert");
    const WindowId create = FocusedDialog(kCreateTitle);

    const std::vector<uint32_t> hints = desktop::MotifHints(*FDesktop, create);
    ASSERT_GE(hints.size(), 3u) << "no _MOTIF_WM_HINTS on the dialog";
    EXPECT_EQ(hints[0] & (kFunctionsGiven | kDecorationsGiven), kFunctionsGiven | kDecorationsGiven);
    EXPECT_EQ(hints[1] & (kMinimizeFunction | kMaximizeFunction), 0u);
    EXPECT_EQ(hints[2] & (kMinimizeButton | kMaximizeButton), 0u);

    desktop::Minimize(*FDesktop, create);
    ASSERT_TRUE(PollEvery(kLookStep, [&] { return !Viewable(create) && !Viewable(FMain); }, kLimit))
        << "the dialog and the main window stay shown";

    const QSize icon = desktop::WindowSize(*FDesktop, FIcon);
    desktop::Click(*FDesktop, FIcon, icon.width() / 2, icon.height() / 2);
    EXPECT_EQ(FocusedDialog(kCreateTitle), create);
    EXPECT_TRUE(Viewable(create));

    // The dialog works as before: closed, it leaves the window in the tray,
    // whose icon shows it again.
    desktop::Key(*FDesktop, "alt+F4");
    EXPECT_TRUE(PollEvery(kLookStep, [&] { return !Viewable(create); }, kLimit)) << "the dialog stays open";
    desktop::Click(*FDesktop, FIcon, icon.width() / 2, icon.height() / 2);
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("restored")));
    QuitWithCtrlX();
}

// The program with "В развернутом состоянии не отображать на панели задач"
// ticked: the main window skips the taskbar, and openbox then gives it the
// keyboard focus only when the program asks for it.
class HiddenTaskbarButtonTest : public VelmoDesktopTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(FWork.File("velmo"));
        FWork.Write("velmo/globaloptions.velmo", "[interface]\r\ntaskbar=1\r\niconerror=1\r\n");
        VelmoDesktopTest::SetUp();
    }
};

// No click on the main window ever gives it the focus: keys only, and a
// click on a dialog's button.
TEST_F(HiddenTaskbarButtonTest, KeysReachTheWindowAtStartAndAfterEveryDialogAndBox)
{
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("start")));
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindowFocused("at start"));
    // The arrows reach the table.
    desktop::Key(*FDesktop, "Down");
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNew, kReadCurrent, kRefused}, ShotPath("down")));

    // The create dialog: saving without a name brings the refusal's box over
    // it, and the dialog has the focus again once the box is answered.
    desktop::Key(*FDesktop, "Insert");
    const WindowId create = FocusedDialog(kCreateTitle);
    desktop::Key(*FDesktop, "Return");
    const WindowId refusal = FocusedDialog(kMainTitle);
    desktop::Key(*FDesktop, "Return");
    EXPECT_EQ(FocusedDialog(kCreateTitle), create);
    EXPECT_FALSE(Viewable(refusal));
    // Closed through the window manager, as its close box does.
    desktop::Key(*FDesktop, "alt+F4");
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindowFocused("after the create dialog"));
    desktop::Key(*FDesktop, "Up");
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kNewCurrent, kRead, kRefused}, ShotPath("up")));

    // The delete confirmation answered "нет" (the second button).
    desktop::Key(*FDesktop, "Delete");
    FocusedDialog(kConfirmTitle);
    desktop::Key(*FDesktop, "Tab");
    desktop::Key(*FDesktop, "Return");
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindowFocused("after the confirmation"));

    // Answered "Да" (a click on the dialog's button): the folder's report box
    // follows the closed dialog at once.
    desktop::Key(*FDesktop, "Delete");
    const WindowId confirm = FocusedDialog(kConfirmTitle);
    desktop::Click(*FDesktop, confirm, kYesButton.x() + kButtonSize.width() / 2,
                   kYesButton.y() + kButtonSize.height() / 2);
    FocusedDialog(kMainTitle);
    desktop::Key(*FDesktop, "Return");
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindowFocused("after the box that followed a dialog"));
    ASSERT_NO_FATAL_FAILURE(ExpectRows({kReadCurrent, kRefused, kNoRow}, ShotPath("deleted")));

    desktop::Key(*FDesktop, "Insert");
    FocusedDialog(kCreateTitle);
    desktop::Key(*FDesktop, "alt+F4");
    ASSERT_NO_FATAL_FAILURE(ExpectMainWindowFocused("at the end"));
    QuitWithCtrlX();
}

// A start that cannot use its lock folder (with no runtime folder of the
// session, a file that someone put at the name of the user's folder in the
// temp folder): its error box, captioned with the program's title, comes up
// with the focus, its standard error says why, and once the box is answered
// the program ends with status 1, having made nothing in its folder.
TEST(RefusedStartTest, TheErrorBoxComesUpAndAnsweredEndsTheProgramWithOne)
{
    const Desktop screen(kLimit);
    TempDir work;
    TempDir temp;
    TempDir output;
    const std::string folderName = "velmo-" + std::to_string(geteuid());
    temp.Write(folderName, "planted");
    Launch launch{work.Path(), screen.Environment(), -1, false};
    launch.environment["QT_QPA_PLATFORM"] = "xcb";
    launch.environment["XDG_RUNTIME_DIR"] = "";  // unset
    launch.environment["TMPDIR"] = temp.Path();
    launch.errorFile = output.File("stderr");
    ChildProcess program({VELMO_PROGRAM}, launch);

    std::optional<WindowId> box;
    ASSERT_TRUE(PollEvery(kLookStep, [&] {
        box = desktop::FindWindow(screen, program.Pid(), kMainTitle);
        return box.has_value() || !program.Running();
    }, kLimit) && box) << "no box titled " << kMainTitle;
    ASSERT_TRUE(PollEvery(kLookStep, [&] { return desktop::ActiveWindow(screen) == box; }, kLimit))
        << "the box has no keyboard focus";
    desktop::Key(screen, "Return");

    const std::optional<int> status = program.WaitForExit(kLimit);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
    const std::string errors = output.Read("stderr");
    EXPECT_EQ(errors.substr(0, errors.find('\n') + 1),
              "Программа не может запуститься: «" + temp.File(folderName) + "» — не папка.\n");
    EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
    EXPECT_EQ(temp.Read(folderName), "planted");
}

}  // namespace
