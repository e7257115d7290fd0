// SPDX-License-Identifier: GPL-3.0-or-later
// The program settings command, applied at once and written taskbar,
// iconerror, notify in that order, with the start at login in the autostart
// folder, and the About command.

#include "dialogs/UnitAbout.h"
#include "dialogs/UnitGlobOpt.h"
#include "tests/app/DialogScript.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/app/WindowFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The dialog's boxes: as the dialog opened, or as the test sets them.
struct Boxes {
    bool hideTaskbar = false;
    bool blinkOnError = true;
    bool notify = false;
    bool loginStart = false;

    bool operator==(const Boxes &) const = default;
};

void PrintTo(const Boxes &b, std::ostream *os)
{
    *os << "{taskbar " << b.hideTaskbar << ", iconerror " << b.blinkOnError << ", notify " << b.notify
        << ", login start " << b.loginStart << "}";
}

class ProgramCommandsTest : public WindowTest {
protected:
    // Opens the program settings, sets the boxes and presses a button. A
    // disabled box is left as it is, as a user can do nothing else.
    void RunSettings(TForm1 &form, const Boxes &boxes, bool save)
    {
        DialogScript script;
        script.Then(FrmGlobOpt, [&] {
            FShown = {FrmGlobOpt.CheckBox1->isChecked(), FrmGlobOpt.CheckBox2->isChecked(),
                      FrmGlobOpt.CheckBox3->isChecked(), FrmGlobOpt.CheckBox4->isChecked()};
            FNotifyEnabled = FrmGlobOpt.CheckBox3->isEnabled();
            FrmGlobOpt.CheckBox1->setChecked(boxes.hideTaskbar);
            FrmGlobOpt.CheckBox2->setChecked(boxes.blinkOnError);
            if (FrmGlobOpt.CheckBox3->isEnabled())
                FrmGlobOpt.CheckBox3->setChecked(boxes.notify);
            FrmGlobOpt.CheckBox4->setChecked(boxes.loginStart);
            (save ? FrmGlobOpt.Button1 : FrmGlobOpt.Button2)->click();
        });
        form.ItemGlobOptions->trigger();
        EXPECT_TRUE(script.Done());
    }

    Boxes FShown;  // the boxes as the dialog opened
    bool FNotifyEnabled = false;
};

}  // namespace

TEST_F(ProgramCommandsTest, SavingWritesTaskbarIconErrorAndNotifyAndAppliesThemAtOnce)
{
    auto form = OpenWindow();
    form->show();

    RunSettings(*form, {false, true, false}, true);
    EXPECT_EQ(FShown, (Boxes{false, true, false}));
    EXPECT_TRUE(FNotifyEnabled);
    EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"), "[interface]\r\ntaskbar=0\r\niconerror=1\r\nnotify=0\r\n");

    RunSettings(*form, {true, false, true}, true);
    EXPECT_TRUE(form->hideTaskbarButton);
    EXPECT_FALSE(form->blinkOnError);
    EXPECT_TRUE(form->notifyNewMail);
    EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"), "[interface]\r\ntaskbar=1\r\niconerror=0\r\nnotify=1\r\n");

    // The next opening shows the settings in force.
    RunSettings(*form, {false, true, false}, false);
    EXPECT_EQ(FShown, (Boxes{true, false, true}));
}

// Keys of the section that the program does not write stay where they are;
// notify is added after the last key of the section, or replaced in place.
TEST_F(ProgramCommandsTest, NotifyIsAddedAfterTheSectionsLastKeyOrReplacedInPlace)
{
    struct Case {
        const char *name;
        std::string before;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"added after the other keys", "[interface]\r\niconerror=1\r\nother=x\r\n\r\n[more]\r\n",
         "[interface]\r\niconerror=0\r\nother=x\r\ntaskbar=1\r\nnotify=1\r\n\r\n[more]\r\n"},
        {"replaced in place", "[interface]\r\nnotify=0\r\ntaskbar=0\r\niconerror=1\r\n",
         "[interface]\r\nnotify=1\r\ntaskbar=1\r\niconerror=0\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder("velmo");
        FDir.Write("velmo/globaloptions.velmo", c.before);
        auto form = OpenWindow();
        RunSettings(*form, {true, false, true}, true);
        EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"), c.after);
    }
}

// Without a tray the notifications are always on: the box shows them on and
// cannot be changed, and saving writes back the stored setting, whichever
// it is, for the next start on a desktop with a tray.
TEST_F(ProgramCommandsTest, WithoutATrayTheNotifyBoxIsOnAndDisabledAndTheStoredValueStays)
{
    FTrayAvailable = false;
    for (const char *stored : {"0", "1"}) {
        SCOPED_TRACE(stored);
        MakeFolder("velmo");
        FDir.Write("velmo/globaloptions.velmo", std::string("[interface]\r\nnotify=") + stored + "\r\n");
        auto form = OpenWindow();
        const bool storedOn = std::string(stored) == "1";
        ASSERT_EQ(form->notifyNewMail, storedOn);

        RunSettings(*form, {true, false, !storedOn}, true);
        EXPECT_TRUE(FShown.notify);
        EXPECT_FALSE(FNotifyEnabled);
        EXPECT_EQ(form->notifyNewMail, storedOn);
        EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"),
                  std::string("[interface]\r\nnotify=") + stored + "\r\ntaskbar=1\r\niconerror=0\r\n");
    }

    // A tray again (the desktop's panel came back): the box shows the stored
    // setting and takes changes.
    FTrayAvailable = true;
    auto form = OpenWindow();
    RunSettings(*form, {false, true, false}, true);
    EXPECT_TRUE(FShown.notify);
    EXPECT_TRUE(FNotifyEnabled);
    EXPECT_FALSE(form->notifyNewMail);
}

// The start at login is no key of the settings file: the box shows whether
// the autostart folder holds our entry, and saving writes the entry (for a
// program run from a build: the program in its working folder) or removes it.
TEST_F(ProgramCommandsTest, TheLoginStartBoxWritesAndRemovesTheAutostartEntry)
{
    FLoginProgram = {FDir.File("my \"build\"/velmo"), FDir.File("work 'n \"q\"")};
    const std::string entry = "config/autostart/velmo.desktop";
    auto form = OpenWindow();

    RunSettings(*form, {false, true, false, true}, true);
    EXPECT_FALSE(FShown.loginStart);
    EXPECT_EQ(FDir.Read(entry),
              "[Desktop Entry]\nType=Application\nName=Velmo\n"
              "Comment=Watches POP3 mailboxes for new mail from the notification area\n"
              "Exec=\"" + FDir.Path() + R"(/my \\"build\\"/velmo")" + "\n"
              "Path=" + FDir.Path() + "/work 'n \"q\"\n"
              "Icon=velmo\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"), "[interface]\r\ntaskbar=0\r\niconerror=1\r\nnotify=0\r\n");

    // Cancelling leaves the entry; the next opening shows it on.
    RunSettings(*form, {false, true, false, false}, false);
    EXPECT_TRUE(FShown.loginStart);
    EXPECT_TRUE(IsFile(entry));
    RunSettings(*form, {false, true, false, false}, true);
    EXPECT_TRUE(FShown.loginStart);
    EXPECT_FALSE(IsFile(entry));

    // Saving with the box off and no entry is fine; an entry put there by
    // hand (the menu's entry, copied) shows as on.
    RunSettings(*form, {false, true, false, false}, true);
    EXPECT_FALSE(FShown.loginStart);
    FDir.Write(entry, "[Desktop Entry]\nType=Application\nName=Velmo\nExec=velmo-launcher\n");
    RunSettings(*form, {false, true, false, true}, false);
    EXPECT_TRUE(FShown.loginStart);
}

// A refused entry shows its message; the other settings are in force and written.
TEST_F(ProgramCommandsTest, ARefusedLoginStartIsShownAndTheSettingsFileIsWritten)
{
    FDir.Write("config", "not a folder");
    auto form = OpenWindow();
    ModalBoxWatcher watcher;

    RunSettings(*form, {true, false, true, true}, true);

    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text,
              QStringLiteral("Не удалось записать файл ") + QString::fromStdString(FDir.File("config/autostart/velmo.desktop")));
    EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(form->notifyNewMail);
    EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"), "[interface]\r\ntaskbar=1\r\niconerror=0\r\nnotify=1\r\n");
    EXPECT_EQ(FDir.Read("config"), "not a folder");
}

TEST_F(ProgramCommandsTest, CancellingChangesNothing)
{
    auto form = OpenWindow();
    RunSettings(*form, {true, false, true, true}, false);
    EXPECT_FALSE(form->hideTaskbarButton);
    EXPECT_TRUE(form->blinkOnError);
    EXPECT_FALSE(form->notifyNewMail);
    EXPECT_FALSE(std::filesystem::exists(FDir.File("velmo/globaloptions.velmo")));
    EXPECT_FALSE(std::filesystem::exists(FDir.File("config")));
}

// A mailbox in error and no new letters: the red blinking follows the box.
TEST_F(ProgramCommandsTest, TheErrorBlinkStopsAndStartsWithTheSetting)
{
    ScriptedPop3Server refusing(Replies({"-ERR go away"}));
    MakeServerMailbox("box", refusing.Port());
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Failed(101)));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    ASSERT_TRUE(form->Timer1->isActive());

    RunSettings(*form, {false, false, false}, true);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->errorAlert);

    RunSettings(*form, {false, true, false}, true);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->errorAlert);
}

// The settings are in force for this run even when the file cannot be written.
TEST_F(ProgramCommandsTest, ARefusedWriteIsShownAndTheSettingsStayInForce)
{
    auto form = OpenWindow();
    std::filesystem::remove_all(FDir.File("velmo"));
    ModalBoxWatcher watcher;

    RunSettings(*form, {true, false, true}, true);

    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text,
              QStringLiteral("Не удалось записать файл ")
                  + QString::fromStdString(FDir.File("velmo/globaloptions.velmo")));
    EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(form->hideTaskbarButton);
    EXPECT_FALSE(form->blinkOnError);
    EXPECT_TRUE(form->notifyNewMail);
}

TEST_F(ProgramCommandsTest, AboutShowsTheAboutDialogAndNothingElse)
{
    auto form = OpenWindow();
    DialogScript script;
    script.Then(FrmAbout, [&] { FrmAbout.close(); });
    form->ItemAbout->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(FrmAbout.isVisible());
    EXPECT_FALSE(std::filesystem::exists(FDir.File("velmo/globaloptions.velmo")));
}
