// SPDX-License-Identifier: GPL-3.0-or-later
// Check now, check all, mark as read and mark all as read, against scripted
// POP3 peers and the mailboxes' options files.

#include "app/StatusBar.h"
#include "app/StringGrid.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/GateServer.h"
#include "tests/support/ScriptedMaildrop.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A check that finds letters a5, a6 and a7 (the newest) on the server.
ScriptedPop3Server::Script ThreeLetters()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 a7", "+OK 2 a6", "+OK 1 a5",
                    "+OK bye"});
}

class ReadCommandsTest : public WindowTest {
protected:
    ScriptedPop3Server FThreeLetters{ThreeLetters()};

    std::string StoredLetter(const std::string &name) const
    {
        return IniFile(FDir.File("velmo/" + name + "/options.velmo")).ReadString("user", "letter", "");
    }
    // A window whose one mailbox, named "named", lives in the folder
    // "folder" and has an options file its owner may not write: every write
    // to it is refused. Its check finds three new letters.
    std::unique_ptr<TForm1> OpenReadOnlyMailbox()
    {
        MakeMailbox("folder", "[user]\r\nhost=127.0.0.1\r\nport=" + std::to_string(FThreeLetters.Port())
                                  + "\r\nletter=a4\r\nnamemail=named\r\n");
        std::filesystem::permissions(FDir.File("velmo/folder/options.velmo"), std::filesystem::perms::owner_read);
        return OpenWindow();
    }
    // Whether any pixel of row `row`'s name cell has this colour.
    static bool RowShows(TForm1 &form, int row, const QColor &colour)
    {
        TStringGrid &grid = *form.StringGrid1;
        const QImage image = grid.viewport()->grab().toImage();
        const QRect cell = grid.visualRect(grid.model()->index(row - 1, 0));
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }
};

TEST_F(ReadCommandsTest, MarkAsReadStoresTheNewestIdAndTurnsTheRowBlack)
{
    ScriptedPop3Server server(ThreeLetters());
    MakeServerMailbox("box", server.Port(), "a4");
    MakeQuietMailbox("other");
    auto form = OpenWindow();
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 3"); }));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    ASSERT_EQ(form->mailList[0]->state, CheckState::kNewLetters);
    form->StringGrid1->SetRow(2);
    EXPECT_TRUE(RowShows(*form, 1, QColor(31, 131, 1)));

    form->StringGrid1->SetRow(1);
    form->PopReadLetter->trigger();

    EXPECT_EQ(StoredLetter("box"), "a7");
    EXPECT_EQ(form->mailList[0]->info.letter, "a7");
    EXPECT_EQ(form->mailList[0]->state, CheckState::kChecked);
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), "0");
    EXPECT_EQ(form->StringGrid1->Cells(1, 1), "3");
    EXPECT_EQ(form->StringGrid1->Cells(3, 1), statustext::Checked());
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: 0"));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(StoredLetter("other"), "0");

    form->StringGrid1->SetRow(2);
    EXPECT_TRUE(RowShows(*form, 1, QColor(0, 0, 0)));
    EXPECT_FALSE(RowShows(*form, 1, QColor(31, 131, 1)));
}

TEST_F(ReadCommandsTest, MarkAsReadOfAFailedMailboxKeepsItsState)
{
    ScriptedPop3Server server(
        Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 a7", "+OK 2 a6", "-ERR gone"}));
    MakeServerMailbox("box", server.Port(), "a4");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Failed(1014)));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    ASSERT_EQ(form->StringGrid1->Cells(2, 1), "2");

    form->ItemReadLetterClick();
    EXPECT_EQ(form->mailList[0]->state, CheckState::kFailed);
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), "0");
    EXPECT_EQ(StoredLetter("box"), "a7");
}

// Plays a server's side of one check on the connection the gate has taken,
// a server holding letters of these unique ids (newest first), up to QUIT.
void ServeCheck(GateServer &gate, const std::vector<std::string> &uidsNewestFirst)
{
    const ScriptedMaildrop maildrop = MaildropOf({uidsNewestFirst.rbegin(), uidsNewestFirst.rend()});
    ASSERT_TRUE(gate.Send("+OK ready\r\n"));
    for (;;) {
        std::string line = gate.ReadLine(kLimit);
        ASSERT_TRUE(line.ends_with("\r\n")) << line;
        line.resize(line.size() - 2);
        ASSERT_TRUE(gate.Send(MaildropReply(maildrop, line)));
        if (line == "QUIT")
            return;
    }
}

// The middle mailbox is in its second check, which the test plays through a
// gate, when both marks are given: they are made as that check ends, up to
// a7, the newest letter its row showed; a8, which the check found, stays new.
TEST_F(ReadCommandsTest, MarksDuringACheckAreMadeWhenItEnds)
{
    ScriptedPop3Server first(ThreeLetters());
    GateServer busy;
    ScriptedPop3Server third(ThreeLetters());
    MakeServerMailbox("a", first.Port(), "a4");
    MakeServerMailbox("b", busy.Port(), "a4");
    MakeServerMailbox("c", third.Port(), "a4");
    auto form = OpenWindow();
    ASSERT_TRUE(busy.Accept(kLimit));
    ServeCheck(busy, {"a7", "a6", "a5", "a4"});
    ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 9"); }));
    for (const char *name : {"a", "b", "c"})
        ASSERT_TRUE(WaitUntilWaiting(name)) << name;

    form->StringGrid1->SetRow(2);
    form->PopCheckNow->trigger();
    Steps("b").Grant(1);
    ASSERT_TRUE(WaitForStatus(*form, 2, statustext::Checking()));
    ASSERT_TRUE(busy.Accept(kLimit));

    // Nothing changes while the check runs, silently.
    ModalBoxWatcher watcher;
    form->ItemReadLetterClick();
    form->N12->trigger();
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(StoredLetter("a"), "a7");
    EXPECT_EQ(StoredLetter("b"), "a4");
    EXPECT_EQ(StoredLetter("c"), "a7");
    EXPECT_EQ(form->StringGrid1->Cells(2, 2), "3");
    EXPECT_EQ(form->mailList[1]->state, CheckState::kNewLetters);
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: 3"));

    ServeCheck(busy, {"a8", "a7", "a6", "a5", "a4"});
    ASSERT_TRUE(WaitUntilWaiting("b", 1));
    EXPECT_EQ(StoredLetter("b"), "a7");
    EXPECT_EQ(form->mailList[1]->info.letter, "a7");
    EXPECT_EQ(form->StringGrid1->Cells(2, 2), "1");
    EXPECT_EQ(form->StringGrid1->Cells(1, 2), "5");
    EXPECT_EQ(form->mailList[1]->state, CheckState::kNewLetters);
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: 1"));
}

TEST_F(ReadCommandsTest, CheckNowChecksTheCurrentMailboxAndCheckAllEveryOne)
{
    ScriptedPop3Server first(ThreeLetters());
    ScriptedPop3Server second(ThreeLetters());
    MakeServerMailbox("a", first.Port(), "a4");
    MakeServerMailbox("b", second.Port(), "a4");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(0) == codepage::Cp1251("Всего: 6"); }));

    form->StringGrid1->SetRow(2);
    form->ItemCheckNowClick();
    Steps("a").Grant(1);
    Steps("b").Grant(1);
    // Only the current mailbox ends its wait; the other goes on waiting.
    ASSERT_TRUE(WaitUntil([&] { return second.ConnectionCount() == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return Steps("a").IsParkedAt(1) && Steps("b").IsParkedAt(1); }));
    EXPECT_EQ(first.ConnectionCount(), 1u);
    ASSERT_TRUE(WaitForStatus(*form, 2, statustext::Checked()));

    form->ItemCheckAllClick();
    Steps("a").Grant(1);
    Steps("b").Grant(1);
    EXPECT_TRUE(WaitUntil([&] { return first.ConnectionCount() == 2 && second.ConnectionCount() == 3; }));
}

TEST_F(ReadCommandsTest, WithoutMailboxesTheCommandsDoNothing)
{
    ModalBoxWatcher watcher;
    auto form = OpenWindow();
    form->ItemCheckNowClick();
    form->ItemCheckAllClick();
    form->ItemReadLetterClick();
    form->ItemReadLetterAllClick();
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: "));
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), "");
}

// A refused write of the letter ends the command, and its error reaches the caller.
TEST_F(ReadCommandsTest, ARefusedWriteEndsTheCommandWithItsError)
{
    auto form = OpenReadOnlyMailbox();
    ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 3"); }));
    ASSERT_TRUE(WaitUntilWaiting("named"));

    try {
        form->ItemReadLetterAllClick();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "Не удалось записать файл " + FDir.File("velmo/folder/options.velmo"));
    }
    // What was changed in memory stays; the recount did not happen.
    EXPECT_EQ(form->mailList[0]->info.letter, "a7");
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), "0");
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: 3"));
    EXPECT_EQ(StoredLetter("folder"), "a4");
}

// Reached through its menu item, the same refusal shows in the error box and
// goes no further: the window answers the next command as before.
TEST_F(ReadCommandsTest, AnErrorInAMenuCommandIsShownAndTheWindowGoesOn)
{
    auto form = OpenReadOnlyMailbox();
    ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 3"); }));
    ASSERT_TRUE(WaitUntilWaiting("named"));
    form->StringGrid1->SetRow(1);
    ModalBoxWatcher watcher;

    form->PopReadLetter->trigger();
    form->N12->trigger();

    const QString refusal = QStringLiteral("Не удалось записать файл ")
        + QString::fromStdString(FDir.File("velmo/folder/options.velmo"));
    ASSERT_EQ(watcher.Boxes().size(), 2u);
    for (const ModalBoxWatcher::Box &box : watcher.Boxes()) {
        EXPECT_EQ(box.text, refusal);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
    }
    EXPECT_EQ(StoredLetter("folder"), "a4");
}

// A reply's text ends at its first CR, LF or zero byte, so a server cannot
// add lines to the options file through a unique id.
TEST_F(ReadCommandsTest, AMultiLineUniqueIdReplyWritesOnlyItsFirstLine)
{
    ScriptedPop3Server server(Replies(
        {"+OK ready", "+OK", "+OK", "+OK 1 100", "+OK 1 z\rnamemail=..", "+OK bye"}));
    MakeServerMailbox("box", server.Port());
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    ASSERT_EQ(form->StringGrid1->Cells(2, 1), "1");

    // A refused write would show a box: answered, so the test fails rather than hangs.
    ModalBoxWatcher watcher;
    form->StringGrid1->SetRow(1);
    form->PopReadLetter->trigger();

    EXPECT_EQ(FDir.Read("velmo/box/options.velmo"),
              "[user]\r\nhost=127.0.0.1\r\nport=" + std::to_string(server.Port())
                  + "\r\nuser=user\r\npassword=secret\r\ntime=10\r\nletter=z\r\nnamemail=box\r\nsecurity=auto\r\n");
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(form->mailList[0]->info.letter, "z");
}

// A mailbox's letter goes to the options file in its own folder, whatever
// name a hand-edited file gives it: a name that is no folder inside the
// settings folder, or another mailbox's folder, leads the write nowhere else.
TEST_F(ReadCommandsTest, MarkAsReadWritesIntoTheMailboxsOwnFolderWhateverItsName)
{
    for (const std::string name : {"..", ".", "", "../velmo", "a/b", "other"}) {
        SCOPED_TRACE(name);
        MakeMailbox("box", "[user]\r\nnamemail=" + name + "\r\n");
        MakeMailbox("other", "[user]\r\nnamemail=x\r\n");
        ModalBoxWatcher watcher;
        {
            auto form = OpenWindow();
            ASSERT_EQ(form->mailCount, 2);
            ASSERT_TRUE(WaitUntilWaiting(name));
            form->StringGrid1->SetRow(1);
            form->PopReadLetter->trigger();
        }
        EXPECT_TRUE(watcher.Boxes().empty());
        EXPECT_EQ(FDir.Read("velmo/box/options.velmo"), "[user]\r\nnamemail=" + name + "\r\nletter=0\r\n");
        EXPECT_EQ(FDir.Read("velmo/other/options.velmo"), "[user]\r\nnamemail=x\r\n");
        EXPECT_FALSE(std::filesystem::exists(FDir.File("options.velmo")));
        EXPECT_FALSE(std::filesystem::exists(FDir.File("velmo/options.velmo")));
        std::vector<std::string> entries;
        for (const auto &entry : std::filesystem::directory_iterator(FDir.Path()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"velmo"});
        std::filesystem::remove_all(FDir.File("velmo"));
    }
}

}  // namespace
