// SPDX-License-Identifier: GPL-3.0-or-later
// A window made to watch once it is on the screen (as the program makes it):
// its rows are there at once, with empty statuses; the tray icon and the
// check threads come once the window has been exposed, or as events are first
// taken when it is not shown, or at the first command, request for the window
// or minimise that needs them. The dialogs can wait for the first command that
// shows one.

#include "app/StringGrid.h"
#include "tests/app/DialogScript.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/app/WindowFixture.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Column(const TStringGrid &grid, int col)
{
    std::vector<std::string> cells;
    for (int row = 1; row < grid.RowCount(); ++row)
        cells.push_back(grid.Cells(col, row));
    return cells;
}

bool AllStarted(const TForm1 &form)
{
    for (const std::unique_ptr<TForm1::threadList> &entry : form.mailList) {
        if (!entry->thread)
            return false;
    }
    return form.TrayIcon1 != nullptr;
}

bool NoneStarted(const TForm1 &form)
{
    for (const std::unique_ptr<TForm1::threadList> &entry : form.mailList) {
        if (entry->thread)
            return false;
    }
    return form.TrayIcon1 == nullptr && MailThread::LiveCount() == 0;
}

class WatchOnceShownTest : public WindowTest {
protected:
    void SetUp() override
    {
        for (const char *name : {"a", "b", "c"})
            MakeServerMailbox(name, FServer.Port(), "u2");
    }

    // Notes the mailboxes whose threads are made, in the order they are made.
    TForm1Options WatchingOptions()
    {
        TForm1Options options = Options();
        options.watchOnceShown = true;
        options.threadOptions = [this, make = options.threadOptions](const mailInfo &info) {
            FStarted.push_back(info.namemail);
            return make(info);
        };
        return options;
    }
    std::unique_ptr<TForm1> OpenWatchingWindow()
    {
        auto form = std::make_unique<TForm1>(WatchingOptions());
        form->SetDialogs({&FrmOption, &FrmAbout, &FrmGlobOpt, &FrmConfirm});
        return form;
    }

    // Every row has reported the first check of its mailbox.
    static bool AllChecked(TForm1 &form)
    {
        return WaitUntil([&] {
            return Column(*form.StringGrid1, 3)
                   == std::vector<std::string>(form.mailList.size(), statustext::Checked());
        });
    }

    const std::vector<std::string> FNames{"a", "b", "c"};
    std::vector<std::string> FStarted;
    ScriptedPop3Server FServer{Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 u2", "+OK bye"})};
};

TEST_F(WatchOnceShownTest, RowsShowAtOnceAndTheChecksStartOnceTheWindowIsExposed)
{
    auto form = OpenWatchingWindow();
    EXPECT_EQ(Column(*form->StringGrid1, 0), FNames);
    EXPECT_EQ(Column(*form->StringGrid1, 3), std::vector<std::string>(3, ""));
    EXPECT_TRUE(NoneStarted(*form));

    form->show();
    // The exposure's start waits for the event loop.
    EXPECT_TRUE(NoneStarted(*form));
    ASSERT_TRUE(WaitUntil([&] { return AllStarted(*form); }));
    EXPECT_EQ(FStarted, FNames);
    for (const std::unique_ptr<TForm1::threadList> &entry : form->mailList)
        EXPECT_EQ(entry->threadId, entry->thread->ThreadID());
    EXPECT_TRUE(AllChecked(*form));
    EXPECT_EQ(Column(*form->StringGrid1, 0), FNames);
}

TEST_F(WatchOnceShownTest, LeftOverTempFilesAreClearedAtTheStartBeforeAnyWrite)
{
    const std::string leftOver = "velmo/b/options.velmo.tmp123456789";
    FDir.Write(leftOver, "[user]\r\nhost=half");
    auto form = OpenWatchingWindow();
    EXPECT_TRUE(IsFile(leftOver));
    form->StringGrid1->SetRow(2);
    form->PopCheckNow->trigger();
    EXPECT_FALSE(IsFile(leftOver));
    EXPECT_TRUE(AllChecked(*form));
}

// A start hidden in the tray: no exposure comes, the checks start anyway.
TEST_F(WatchOnceShownTest, AWindowNotShownStartsWatchingAsEventsAreFirstTaken)
{
    auto form = OpenWatchingWindow();
    EXPECT_TRUE(NoneStarted(*form));
    ASSERT_TRUE(WaitUntil([&] { return AllStarted(*form); }));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(FStarted, FNames);
    EXPECT_TRUE(AllChecked(*form));
}

// Before any event is taken, each way in that needs the threads or the tray
// starts them first, in the order of the rows, and then does its work.
TEST_F(WatchOnceShownTest, ACommandOrRequestBeforeTheStartStartsWatchingFirst)
{
    struct Case {
        const char *name;
        std::function<void(TForm1 &)> run;
    };
    const std::vector<Case> cases = {
        {"check now", [](TForm1 &form) { form.PopCheckNow->trigger(); }},
        {"check all", [](TForm1 &form) { form.ItemCheckAll->trigger(); }},
        {"row click", [](TForm1 &form) { emit form.StringGrid1->OnClick(); }},
        {"window requested", [](TForm1 &form) { form.ShowOnRequest(); }},
        {"minimised", [](TForm1 &form) {
             form.show();
             form.setWindowState(Qt::WindowMinimized);
             ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FStarted.clear();
        auto form = OpenWatchingWindow();
        form->StringGrid1->SetRow(2);
        ASSERT_TRUE(NoneStarted(*form));

        c.run(*form);
        EXPECT_TRUE(AllStarted(*form));
        EXPECT_EQ(FStarted, FNames);
        EXPECT_TRUE(AllChecked(*form));
        form.reset();
        ASSERT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    }
}

TEST_F(WatchOnceShownTest, DeletingAMailboxBeforeTheStartLeavesTheOthersChecking)
{
    auto form = OpenWatchingWindow();
    form->StringGrid1->SetRow(2);
    ModalBoxWatcher watcher;
    DialogScript script;
    script.Then(FrmConfirm, [&] { FrmConfirm.Button1->click(); });
    TriggerWithWatchdog(form->ItemDeleteMail, kLimit);

    EXPECT_TRUE(script.Done());
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, QStringLiteral("Удален"));
    EXPECT_FALSE(IsFolder("velmo/b"));
    EXPECT_EQ(Column(*form->StringGrid1, 0), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(AllStarted(*form));
    EXPECT_EQ(FStarted, FNames);
    EXPECT_TRUE(AllChecked(*form));
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 2; }));
}

TEST_F(WatchOnceShownTest, AWindowDestroyedBeforeItsStartMakesNoThread)
{
    auto form = OpenWatchingWindow();
    form->show();
    form.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(FStarted.empty());
    EXPECT_EQ(MailThread::LiveCount(), 0);
}

TEST_F(WatchOnceShownTest, TheDialogsAreMadeByTheFirstCommandThatShowsOne)
{
    TForm1 form(WatchingOptions());
    int made = 0;
    form.SetDialogMaker([&] {
        ++made;
        return TForm1Dialogs{&FrmOption, &FrmAbout, &FrmGlobOpt, &FrmConfirm};
    });
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return AllStarted(form); }));
    form.ItemCheckAll->trigger();
    EXPECT_EQ(made, 0);

    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        DialogScript script;
        script.Then(FrmAbout, [&] { FrmAbout.close(); });
        TriggerWithWatchdog(form.ItemAbout, kLimit);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(made, 1);
    }
}

}  // namespace
