// SPDX-License-Identifier: GPL-3.0-or-later
// Kills a process in the middle of renaming its mailbox, again and again: the
// mailbox's options file is whole, in one of the two folders (the folder a
// kill leaves behind is empty), and the next start loads the mailbox from
// there, whatever name the file gives it, and writes its settings there.

#include "app/StringGrid.h"
#include "app/UnitVelmo.h"
#include "dialogs/UnitOptMail.h"
#include "check/UnitMailThread.h"
#include "tests/app/CurrentDirectory.h"
#include "tests/app/DialogScript.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/crash/DriverWindow.h"
#include "tests/crash/RandomKills.h"
#include "tests/crash/SettingsSets.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

namespace sets = crashsets;
namespace sfs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kDefaultRounds = 60;
constexpr int kMaxRenamesBeforeKill = 6;
constexpr auto kDialogLimit = 20s;

const sets::MailboxValues &kValues = sets::kSets[0].mailbox;

class KilledRenamesTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string first = sets::kRenameNames[0];
        sfs::create_directories(FDir.File("velmo/" + first));
        FDir.Write("velmo/" + first + "/options.velmo", sets::OptionsFileText(first, kValues));
    }

    std::string Folder(int index) const { return FDir.File(std::string("velmo/") + sets::kRenameNames[index]); }

    // The index of the one rename folder that holds the options file; the
    // other one is missing or empty. nullopt (with a failure) otherwise.
    std::optional<int> Holder() const
    {
        std::optional<int> holder;
        for (int i = 0; i < 2; ++i) {
            if (sfs::exists(Folder(i) + "/options.velmo")) {
                EXPECT_FALSE(holder) << "both folders hold an options file";
                holder = i;
            } else if (sfs::exists(Folder(i))) {
                EXPECT_TRUE(sfs::is_empty(Folder(i))) << Folder(i) << " is left with something in it";
            }
        }
        EXPECT_TRUE(holder) << "no folder holds the options file";
        return holder;
    }

    // The file holds the values whole, under one of the two names: the index
    // of that name, or nullopt (with a failure).
    std::optional<int> ExpectWhole(int holder, const std::string &password = kValues.password) const
    {
        const std::string bytes = FDir.Read(std::string("velmo/") + sets::kRenameNames[holder] + "/options.velmo");
        sets::MailboxValues values = kValues;
        values.password = password.c_str();
        for (int i = 0; i < 2; ++i) {
            if (bytes == sets::OptionsFileText(sets::kRenameNames[i], values))
                return i;
        }
        ADD_FAILURE() << "the options file holds neither name's values whole:\n" << bytes;
        return std::nullopt;
    }

    // The next start: the mailbox loads from the holder folder, and an edit
    // of its password (and back) is written there.
    void StartAndEdit(int holder)
    {
        CurrentDirectory cwd(FDir.Path());
        DriverWindow window;
        TForm1 &form = window.form;
        TFrmOption &frmOption = window.frmOption;
        ASSERT_EQ(form.mailCount, 1);
        for (const std::string password : {"changed", kValues.password}) {
            const ModalBoxWatcher boxes;
            DialogScript script;
            script.Then(frmOption, [&] {
                frmOption.Edit4->setText(QString::fromStdString(password));
                frmOption.Button1->click();
            });
            form.StringGrid1->SetRow(1);
            TriggerWithWatchdog(form.ItemOptionMail, kDialogLimit);
            EXPECT_TRUE(script.Done());
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text.toStdString();
            ExpectWhole(holder, password);
        }
    }

    TempDir FDir;
};

TEST_F(KilledRenamesTest, TheMailboxLoadsFromTheFolderHoldingItsFileAndWritesThere)
{
    RandomKills kills(kDefaultRounds, kMaxRenamesBeforeKill);
    int split = 0;     // kills that left the other folder behind, empty
    int oldName = 0;   // kills that left the file in its new folder under its old name
    uint64_t renames = 0;
    for (int round = 0; round < kills.Rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(kills.Seed()));
        renames += kills.RunAndKill(FDir.Path(), {"rename"});
        ASSERT_FALSE(HasFailure());
        const std::optional<int> holder = Holder();
        ASSERT_TRUE(holder);
        const std::optional<int> named = ExpectWhole(*holder);
        ASSERT_FALSE(HasFailure());
        oldName += named != holder ? 1 : 0;

        ASSERT_NO_FATAL_FAILURE(StartAndEdit(*holder));
        EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
        EXPECT_EQ(Holder(), holder);
        // An empty folder a kill left would refuse the next rename into it, as
        // any folder in the way does: cleared, as a user would.
        const std::string other = Folder(1 - *holder);
        if (sfs::exists(other)) {
            ++split;
            sfs::remove(other);
        }
        ASSERT_FALSE(HasFailure());
    }
    std::cout << renames << " renames finished in all; " << split
              << " kills left an empty folder behind, " << oldName
              << " the file in its new folder under its old name" << std::endl;
}

}  // namespace
