// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start-up: the settings folder, the program settings and
// the mailbox list loaded from the mailbox folders.

#include "app/Interval.h"
#include "app/StringGrid.h"
#include "app/UnitVelmo.h"
#include "app/WindowLayout.h"
#include "check/StatusText.h"
#include "check/UnitMailThread.h"
#include "platform/CodePage.h"
#include "platform/qt/Text.h"
#include "tests/app/AppFixture.h"
#include "tests/app/CurrentDirectory.h"
#include "tests/app/ModalBoxWatcher.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace {

using StartupTest = InTempDir;

// Puts the given keys under the "[user]" section header that every mailbox options file starts
// with; each key must bring its own CRLF.
std::string Options(const std::string &keys)
{
    return "[user]\r\n" + keys;
}

// Collects each loaded entry's namemail in list order, so a test can check at once which folders
// loaded and in what order.
std::vector<std::string> Names(const TForm1 &form)
{
    std::vector<std::string> names;
    for (const auto &entry : form.mailList)
        names.push_back(entry->info.namemail);
    return names;
}

}  // namespace

TEST_F(StartupTest, MailboxFoldersBecomeRowsInTheOrderOfTheirNames)
{
    // Made out of order; the folder "b" names its mailbox differently.
    MakeMailbox("c", Options("host=pop.c.example\r\nport=995\r\nuser=carl\r\npassword= p w \r\n"
                             "time=5\r\nletter=UID-77\r\nnamemail=c\r\n"));
    // The folders are made in the order c, a, b, but rows follow the folder names: a, b, c,
    // whatever the namemail inside says.
    MakeMailbox("a", Options("namemail=a\r\n"));
    MakeMailbox("b", Options("namemail=\xc1\xee\xf0\xe8\xf1\r\n"));  // "Борис"
    // Neither a folder without an options file nor a plain file counts as a mailbox, even when the
    // file holds valid options, so only three of the five entries load.
    MakeFolder("velmo/a-no-options");
    FDir.Write("velmo/plain-file", "[user]\r\nnamemail=file\r\n");
    // globaloptions.velmo sits in the settings folder itself and holds program settings, not a
    // mailbox.
    FDir.Write("velmo/globaloptions.velmo", "[interface]\r\ntaskbar=1\r\n");

    ModalBoxWatcher watcher;
    // Building the form loads everything. No check result has come in yet, so every entry is still
    // kChecked and its count cell is empty.
    TForm1 form;

    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(form.mailCount, 3);
    ASSERT_EQ(form.mailList.size(), 3u);
    EXPECT_EQ(Names(form), (std::vector<std::string>{"a", "\xc1\xee\xf0\xe8\xf1", "c"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TForm1::threadList &entry = *form.mailList[i];
        // Row 0 is the header, so entry i sits at row i + 1, and IndexOfRow maps that row back to
        // i.
        EXPECT_EQ(entry.row, i + 1);
        EXPECT_EQ(entry.state, CheckState::kChecked);
        ASSERT_NE(entry.thread, nullptr);
        EXPECT_EQ(entry.threadId, entry.thread->ThreadID());
        EXPECT_EQ(form.StringGrid1->Cells(0, i + 1), entry.info.namemail);
        EXPECT_EQ(form.StringGrid1->Cells(1, i + 1), "");
        EXPECT_EQ(form.IndexOfRow(i + 1), i);
    }
    EXPECT_EQ(form.StringGrid1->RowCount(), 4);
    // The cell keeps the raw CP1251 bytes of namemail, while the grid item shows their decoded
    // Unicode text.
    EXPECT_EQ(form.StringGrid1->item(1, 0)->text(), QStringLiteral("Борис"));
    // One check thread per mailbox, each with its own id.
    EXPECT_NE(form.mailList[0]->threadId, form.mailList[1]->threadId);
    EXPECT_NE(form.mailList[1]->threadId, form.mailList[2]->threadId);
    EXPECT_NE(form.mailList[0]->threadId, form.mailList[2]->threadId);

    mailInfo c;
    c.host = "pop.c.example";
    c.port = 995;
    c.user = "carl";
    // The file's value " p w " loads as "p w": spaces around a value are dropped and spaces inside
    // it are kept.
    c.password = "p w";
    // time is given in minutes: 5 becomes 5 * 60000 = 300000 milliseconds.
    c.interval = 5 * 60000;
    c.letter = "UID-77";
    c.namemail = "c";
    // The file has no timeout key, so 30000 is the default every entry gets.
    c.timeout = 30000;
    EXPECT_EQ(form.mailList[2]->info, c);

    // The header row is written after the mailboxes, in its place.
    EXPECT_EQ(form.StringGrid1->Cells(0, 0), codepage::Cp1251("Название ящика"));
}

TEST_F(StartupTest, IndexOfRowIsMinusOneOutsideTheMailboxRows)
{
    MakeMailbox("a", Options("namemail=a\r\n"));
    MakeMailbox("b", Options("namemail=b\r\n"));
    TForm1 form;

    ASSERT_EQ(form.mailCount, 2);
    // Only rows 1 to mailCount map to an index. The header row 0, negative rows, rows past the
    // last mailbox (3, 4) and both int extremes all give -1.
    for (int row : {0, -1, INT_MIN, 3, 4, INT_MAX}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(form.IndexOfRow(row), -1);
    }
    EXPECT_EQ(form.IndexOfRow(2), 1);
}

TEST_F(StartupTest, SetThreadStateGoesToTheEntryOfThatThreadOnly)
{
    MakeMailbox("a", Options("namemail=a\r\n"));
    MakeMailbox("b", Options("namemail=b\r\n"));
    MakeMailbox("c", Options("namemail=c\r\n"));
    TForm1 form;
    ASSERT_EQ(form.mailCount, 3);
    // The real ids come from the threads; known values are written over them so each
    // SetThreadState call can be aimed at one entry.
    form.mailList[0]->threadId = 101;
    form.mailList[1]->threadId = 102;
    form.mailList[2]->threadId = 103;

    // The entry is found by its threadId, not by its position: 102 reaches mailList[1] only.
    form.SetThreadState(102, CheckState::kNewLetters);
    form.SetThreadState(103, CheckState::kFailed);
    EXPECT_EQ(form.mailList[0]->state, CheckState::kChecked);
    EXPECT_EQ(form.mailList[1]->state, CheckState::kNewLetters);
    EXPECT_EQ(form.mailList[2]->state, CheckState::kFailed);

    // A thread whose mailbox is gone: nothing changes.
    form.SetThreadState(999, CheckState::kFailed);
    // Id 0 matches no entry either, so a zeroed id cannot reach an entry by accident.
    form.SetThreadState(0, CheckState::kFailed);
    EXPECT_EQ(form.mailList[0]->state, CheckState::kChecked);
    EXPECT_EQ(form.mailList[1]->state, CheckState::kNewLetters);
    EXPECT_EQ(form.mailList[2]->state, CheckState::kFailed);
}

TEST_F(StartupTest, OptionsFileWithOnlyItsSectionLoadsTheDefaults)
{
    // With only the section header, the defaults are port 110, a 600000 ms interval (10 minutes),
    // letter "0" and timeout 30000; every string field stays empty.
    MakeMailbox("bare", "[user]\r\n");
    TForm1 form;

    ASSERT_EQ(form.mailCount, 1);
    mailInfo defaults;
    defaults.port = 110;
    defaults.interval = 600000;
    defaults.letter = "0";
    defaults.timeout = 30000;
    EXPECT_EQ(form.mailList[0]->info, defaults);
    // An empty namemail still makes a row, with an empty name cell: header plus one gives RowCount
    // 2.
    EXPECT_EQ(form.StringGrid1->Cells(0, 1), "");
    EXPECT_EQ(form.StringGrid1->RowCount(), 2);
}

TEST_F(StartupTest, NumbersInTheOptionsFile)
{
    struct Case {
        std::string keys;
        int32_t port;
        int32_t interval;
    };
    // port=0x6E and non-numbers fall back to the default, while time=0 is kept as 0. Negative
    // minutes are kept, and both directions clamp: 35791 * 60000 = 2147460000 fits, but 35792 *
    // 60000 = 2147520000 is past 2147483647.
    const std::vector<Case> cases = {
        {"time=0\r\n", 110, 0},
        {"port=0x6E\r\n", 110, 600000},
        {"port=abc\r\ntime=x\r\n", 110, 600000},
        {"port=995\r\ntime=1\r\n", 995, 60000},
        {"time=35791\r\n", 110, 35791 * 60000},
        // Milliseconds beyond 32 bits stop at the largest interval that fits.
        {"time=35792\r\n", 110, INT32_MAX},
        {"time=2147483647\r\n", 110, INT32_MAX},
        {"time=-1\r\n", 110, -60000},
        {"time=-2147483648\r\n", 110, INT32_MIN},
    };
    // The nine cases make the folders box0 to box8. Single-digit names sort in case order, which
    // the index-by-index comparison below relies on.
    for (size_t i = 0; i < cases.size(); ++i)
        MakeMailbox("box" + std::to_string(i), Options(cases[i].keys));

    TForm1 form;

    ASSERT_EQ(form.mailList.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].keys);
        EXPECT_EQ(form.mailList[i]->info.port, cases[i].port);
        EXPECT_EQ(form.mailList[i]->info.interval, cases[i].interval);
    }
}

// Minutes are multiplied by 60000 and clamped to int32 on both sides: -35792 gives -2147520000,
// which is below INT32_MIN and so becomes INT32_MIN.
TEST(IntervalTest, MinutesToMillisecondsClampedTo32Bits)
{
    EXPECT_EQ(IntervalFromMinutes(0), 0);
    EXPECT_EQ(IntervalFromMinutes(10), 600000);
    EXPECT_EQ(IntervalFromMinutes(35791), 2147460000);
    EXPECT_EQ(IntervalFromMinutes(35792), INT32_MAX);
    EXPECT_EQ(IntervalFromMinutes(INT32_MAX), INT32_MAX);
    EXPECT_EQ(IntervalFromMinutes(-35791), -2147460000);
    EXPECT_EQ(IntervalFromMinutes(-35792), INT32_MIN);
    EXPECT_EQ(IntervalFromMinutes(INT32_MIN), INT32_MIN);
}

// Starting with no settings folder, the form makes "velmo" without showing a box. With no
// mailboxes, the grid keeps one blank body row and the program settings keep their defaults.
TEST_F(StartupTest, NoSettingsFolderIsCreatedAndTheTableKeepsOneEmptyRow)
{
    ModalBoxWatcher watcher;
    TForm1 form;

    EXPECT_TRUE(IsFolder("velmo"));
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(form.mailCount, 0);
    EXPECT_TRUE(form.mailList.empty());
    EXPECT_EQ(form.StringGrid1->RowCount(), 2);
    EXPECT_EQ(form.StringGrid1->Cells(0, 1), "");
    EXPECT_EQ(form.IndexOfRow(1), -1);
    EXPECT_FALSE(form.hideTaskbarButton);
    EXPECT_TRUE(form.blinkOnError);
    EXPECT_FALSE(form.windowShown);
    // The header row height is set even when no mailbox loads.
    EXPECT_EQ(form.StringGrid1->RowHeight(0), 18);
}

TEST_F(StartupTest, AFileNamedVelmoCountsAsTheSettingsFolder)
{
    // A plain file named "velmo" is taken as the settings folder: it is neither replaced nor
    // changed, no box is shown, and the defaults apply because nothing can be read from it.
    FDir.Write("velmo", "not a folder");
    ModalBoxWatcher watcher;
    TForm1 form;

    EXPECT_TRUE(IsFile("velmo"));
    EXPECT_EQ(FDir.Read("velmo"), "not a folder");
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(form.mailCount, 0);
    EXPECT_EQ(form.StringGrid1->RowCount(), 2);
    EXPECT_FALSE(form.hideTaskbarButton);
    EXPECT_TRUE(form.blinkOnError);
}

TEST_F(StartupTest, OnlyVelmoAndVelmoCapitalisedCountAsTheSettingsFolder)
{
    // "VELMO" does not count: "velmo" is created beside it and its mailbox is not loaded.
    MakeFolder("VELMO/box");
    FDir.Write("VELMO/box/options.velmo", Options("namemail=box\r\n"));
    {
        ModalBoxWatcher watcher;
        TForm1 form;
        EXPECT_TRUE(IsFolder("velmo"));
        EXPECT_TRUE(watcher.Boxes().empty());
        EXPECT_EQ(form.mailCount, 0);
    }
    // Removes the "velmo" made by the first start, so the second start finds only the renamed
    // "Velmo".
    std::filesystem::remove(FDir.File("velmo"));

    // "Velmo" counts as found: nothing is created, and the settings are read
    // from it and written to it under that name.
    std::filesystem::rename(FDir.File("VELMO"), FDir.File("Velmo"));
    FDir.Write("Velmo/globaloptions.velmo", "[interface]\r\ntaskbar=1\r\n");
    ModalBoxWatcher watcher;
    TForm1 form;
    EXPECT_FALSE(std::filesystem::exists(FDir.File("velmo")));
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_TRUE(form.hideTaskbarButton);
    ASSERT_EQ(Names(form), std::vector<std::string>{"box"});
    // Makes the one mailbox the current row, which is the row PopReadLetter acts on.
    form.StringGrid1->SetRow(1);
    // A mark as read given while a check runs waits for its end, and the
    // first check may not have begun yet: wait until it has handed over its
    // result and the thread marks at once (the next check is ten minutes away).
    ASSERT_TRUE(WaitUntil([&] {
        const std::string status = form.StringGrid1->Cells(kStatusColumn, 1);
        return !status.empty() && status != statustext::Checking() && form.mailList[0]->thread->MarkRead();
    }));
    form.PopReadLetter->trigger();
    // The mark appends the default letter "0" to the file under "Velmo", the spelling that was
    // found, rather than under a new "velmo".
    EXPECT_EQ(FDir.Read("Velmo/box/options.velmo"), Options("namemail=box\r\nletter=0\r\n"));
    EXPECT_TRUE(watcher.Boxes().empty());
}

TEST_F(StartupTest, VelmoWinsWhenBothSpellingsExist)
{
    // MakeMailbox writes under "velmo", while "b" lives under "Velmo", so only "a" is loaded.
    MakeMailbox("a", Options("namemail=a\r\n"));
    MakeFolder("Velmo/b");
    FDir.Write("Velmo/b/options.velmo", Options("namemail=b\r\n"));

    TForm1 form;

    EXPECT_EQ(Names(form), std::vector<std::string>{"a"});
}

TEST_F(StartupTest, AStartInAFolderThatNoLongerExistsTouchesNothingElsewhere)
{
    // Run as root, a fall-back to the root folder would make "/velmo".
    const bool rootHadVelmo = std::filesystem::exists("/velmo");
    // The folder is made, entered and then deleted, so the current directory no longer exists when
    // the form starts.
    MakeFolder("gone");
    CurrentDirectory gone(FDir.File("gone"));
    std::filesystem::remove(FDir.File("gone"));
    ModalBoxWatcher watcher;

    TForm1 form;

    // Creating the settings folder fails there and is reported in exactly one box; start-up goes
    // on with no mailboxes and the default settings.
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, QStringLiteral("Не удалось создать каталог"));
    EXPECT_EQ(form.mailCount, 0);
    EXPECT_FALSE(form.hideTaskbarButton);
    EXPECT_TRUE(form.blinkOnError);
    if (!rootHadVelmo) {
        EXPECT_FALSE(std::filesystem::exists("/velmo"));
    }
    // The temporary folder is still empty: nothing was created inside it as a fall-back.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path()),
                            std::filesystem::directory_iterator()), 0);
}

TEST_F(StartupTest, ProgramSettings)
{
    struct Case {
        std::string file;
        bool hideTaskbarButton;
        bool blinkOnError;
        bool notifyNewMail;
    };
    // A missing file, an empty section and non-numbers all give the defaults (false, true, false).
    // Any nonzero number counts as on (7, 2). Section and key names match in any case, and keys in
    // another section are ignored.
    const std::vector<Case> cases = {
        {"", false, true, false},
        {"[interface]\r\n", false, true, false},
        {"[interface]\r\ntaskbar=1\r\niconerror=0\r\n", true, false, false},
        {"[interface]\r\ntaskbar=1\r\niconerror=0\r\nnotify=0\r\n", true, false, false},
        {"[interface]\r\nnotify=1\r\n", false, true, true},
        {"[Interface]\r\nTaskbar=7\r\nIconError=1\r\nNotify=2\r\n", true, true, true},
        {"[interface]\r\ntaskbar=abc\r\niconerror=abc\r\nnotify=abc\r\n", false, true, false},
        {"[other]\r\ntaskbar=1\r\niconerror=0\r\nnotify=1\r\n", false, true, false},
    };
    MakeFolder("velmo");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // An empty file text marks the case where globaloptions.velmo is removed, so the test
        // covers a missing file as well as an empty one.
        if (c.file.empty())
            std::filesystem::remove(FDir.File("velmo/globaloptions.velmo"));
        else
            FDir.Write("velmo/globaloptions.velmo", c.file);
        // A new form is built for each case, so each case reads the file afresh.
        TForm1 form;
        EXPECT_EQ(form.hideTaskbarButton, c.hideTaskbarButton);
        EXPECT_EQ(form.blinkOnError, c.blinkOnError);
        EXPECT_EQ(form.notifyNewMail, c.notifyNewMail);
    }
}

TEST_F(StartupTest, LoadGlobalOptionsReadsTheGivenFolder)
{
    MakeFolder("elsewhere");
    FDir.Write("elsewhere/globaloptions.velmo", "[interface]\r\ntaskbar=1\r\niconerror=0\r\nnotify=1\r\n");
    TForm1 form;
    ASSERT_FALSE(form.hideTaskbarButton);

    // LoadGlobalOptions reads the folder it is given, not the settings folder the form found.
    form.LoadGlobalOptions(FDir.File("elsewhere"));
    EXPECT_TRUE(form.hideTaskbarButton);
    EXPECT_FALSE(form.blinkOnError);
    EXPECT_TRUE(form.notifyNewMail);

    // A folder without the file resets all three values to their defaults instead of keeping the
    // earlier ones.
    form.LoadGlobalOptions(FDir.File("missing"));
    EXPECT_FALSE(form.hideTaskbarButton);
    EXPECT_TRUE(form.blinkOnError);
    EXPECT_FALSE(form.notifyNewMail);
}

TEST_F(StartupTest, OddEntriesOfTheSettingsFolderLoadOrAreSkippedWithoutHarm)
{
    std::string garbage;
    // The 4096 bytes come from a fixed formula, so the file holds the same bytes on every run and
    // is not a valid options file.
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 7919 + 13) % 256));
    MakeMailbox("garbage", garbage);
    // A folder name with bytes that are not valid UTF-8 still loads.
    MakeMailbox("bad-\xff\xfe-name", Options("namemail=odd\r\n"));
    MakeMailbox("\xc1\xee\xf0\xe8\xf1", Options("namemail=cp1251 folder\r\n"));
    // A link to itself and a link to a missing target each add no mailbox, and neither one stops
    // the start.
    std::filesystem::create_symlink("loop", FDir.File("velmo/loop"));
    std::filesystem::create_symlink("missing-target", FDir.File("velmo/dangling"));
    MakeFolder("velmo/.hidden");
    FDir.Write("velmo/.hidden/options.velmo", Options("namemail=hidden\r\n"));

    ModalBoxWatcher watcher;
    TForm1 form;

    EXPECT_TRUE(watcher.Boxes().empty());
    // Every folder with an options file is a mailbox, whatever the file holds;
    // a hidden folder is not listed.
    std::vector<std::string> names = Names(form);
    // Sorted by bytes, "bad-…" comes before "garbage", and the name starting with byte 0xC1 comes
    // after both. That puts "odd" at 0, the garbage file at 1 and "cp1251 folder" at 2.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "odd");
    EXPECT_EQ(names[2], "cp1251 folder");
    // The file of garbage bytes still makes an entry, and it has the default timeout.
    EXPECT_EQ(form.mailList[1]->info.timeout, 30000);
    EXPECT_EQ(form.StringGrid1->RowCount(), 4);
}

TEST_F(StartupTest, OnlyFoldersInsideTheSettingsFolderHoldMailboxes)
{
    // "." would make the settings folder a mailbox and ".." the current
    // directory; a symbolic link may lead anywhere. None of them loads.
    MakeFolder("velmo");
    // velmo/options.velmo would be the mailbox "." and options.velmo in the current directory
    // would be "..".
    FDir.Write("velmo/options.velmo", Options("namemail=dot\r\n"));
    FDir.Write("options.velmo", Options("namemail=dotdot\r\n"));
    MakeMailbox("a", Options("namemail=a\r\n"));
    // "../outside" lands beside velmo, and the link inside velmo points to it; of all these, only
    // "a" loads.
    MakeMailbox("../outside", Options("namemail=outside\r\n"));
    std::filesystem::create_directory_symlink(FDir.File("outside"), FDir.File("velmo/link"));

    TForm1 form;

    EXPECT_EQ(Names(form), std::vector<std::string>{"a"});
}

TEST_F(StartupTest, RefusedSettingsFolderIsReportedAndStartUpGoesOn)
{
    // Nobody, not even root, may make a folder in /proc.
    CurrentDirectory proc("/proc");
    ModalBoxWatcher watcher;
    TForm1 form;

    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, QStringLiteral("Не удалось создать каталог"));
    // The box offers only an OK button.
    EXPECT_EQ(watcher.Boxes()[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(form.mailCount, 0);
    EXPECT_EQ(form.StringGrid1->RowCount(), 2);
    EXPECT_FALSE(form.hideTaskbarButton);
    EXPECT_TRUE(form.blinkOnError);
    // The header row height is still set after the failed folder creation.
    EXPECT_EQ(form.StringGrid1->RowHeight(0), 18);
}
