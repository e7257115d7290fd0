// The program settings command, applied at once and written taskbar first,
// and the About command.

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

namespace {

class ProgramCommandsTest : public WindowTest {
protected:
    // Opens the program settings, sets the two boxes and presses a button.
    void RunSettings(TForm1 &form, bool hideTaskbar, bool blinkOnError, bool save)
    {
        DialogScript script;
        script.Then(FrmGlobOpt, [&] {
            FShownChecks = {FrmGlobOpt.CheckBox1->isChecked(), FrmGlobOpt.CheckBox2->isChecked()};
            FrmGlobOpt.CheckBox1->setChecked(hideTaskbar);
            FrmGlobOpt.CheckBox2->setChecked(blinkOnError);
            (save ? FrmGlobOpt.Button1 : FrmGlobOpt.Button2)->click();
        });
        form.ItemGlobOptions->trigger();
        EXPECT_TRUE(script.Done());
    }

    std::pair<bool, bool> FShownChecks;  // the boxes as the dialog opened
};

}  // namespace

TEST_F(ProgramCommandsTest, SavingWritesTaskbarThenIconErrorAndAppliesThemAtOnce)
{
    auto form = OpenWindow();
    form->show();

    RunSettings(*form, false, true, true);
    EXPECT_EQ(FShownChecks, std::make_pair(false, true));
    EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"), "[interface]\r\ntaskbar=0\r\niconerror=1\r\n");

    RunSettings(*form, true, false, true);
    EXPECT_TRUE(form->hideTaskbarButton);
    EXPECT_FALSE(form->blinkOnError);
    EXPECT_EQ(FDir.Read("velmo/globaloptions.velmo"), "[interface]\r\ntaskbar=1\r\niconerror=0\r\n");

    // The next opening shows the settings in force.
    RunSettings(*form, false, true, false);
    EXPECT_EQ(FShownChecks, std::make_pair(true, false));
}

TEST_F(ProgramCommandsTest, CancellingChangesNothing)
{
    auto form = OpenWindow();
    RunSettings(*form, true, false, false);
    EXPECT_FALSE(form->hideTaskbarButton);
    EXPECT_TRUE(form->blinkOnError);
    EXPECT_FALSE(std::filesystem::exists(FDir.File("velmo/globaloptions.velmo")));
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

    RunSettings(*form, false, false, true);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->errorAlert);

    RunSettings(*form, false, true, true);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->errorAlert);
}

// The settings are in force for this run even when the file cannot be written.
TEST_F(ProgramCommandsTest, ARefusedWriteIsShownAndTheSettingsStayInForce)
{
    auto form = OpenWindow();
    std::filesystem::remove_all(FDir.File("velmo"));
    ModalBoxWatcher watcher;

    RunSettings(*form, true, false, true);

    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text,
              QStringLiteral("Unable to write to ")
                  + QString::fromStdString(FDir.File("velmo/globaloptions.velmo")));
    EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(form->hideTaskbarButton);
    EXPECT_FALSE(form->blinkOnError);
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
