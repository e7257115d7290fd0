// SPDX-License-Identifier: GPL-3.0-or-later
// Kills a process in the middle of a burst of settings writes, again and
// again, and checks what it leaves: every settings file whole, holding all
// the old values or all the new ones, and nothing that trips up the next start.

#include "app/UnitVelmo.h"
#include "check/UnitMailThread.h"
#include "tests/app/CurrentDirectory.h"
#include "tests/crash/DriverWindow.h"
#include "tests/crash/RandomKills.h"
#include "tests/crash/SettingsSets.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace sets = crashsets;

constexpr int kDefaultRounds = 40;
// The kill comes after the driver has finished a random number of commands
// (one turn is 2 * kMailboxCount + 1 of them), a random time into the next.
constexpr int kMaxCommandsBeforeKill = 3 * (2 * sets::kMailboxCount + 1);

// Which set a file holds: its index in kSets, or nullopt when it holds
// neither exactly, byte for byte.
template <typename TextOf>
std::optional<int> SetHeld(const std::string &bytes, TextOf textOf)
{
    for (int i = 0; i < 2; ++i) {
        if (bytes == textOf(sets::kSets[i]))
            return i;
    }
    return std::nullopt;
}

class KilledWritesTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(FDir.File("velmo"));
        FDir.Write("velmo/globaloptions.velmo", sets::GlobalOptionsFileText(sets::kSets[0].program));
        for (int i = 1; i <= sets::kMailboxCount; ++i) {
            const std::string name = sets::MailboxName(i);
            std::filesystem::create_directory(FDir.File("velmo/" + name));
            FDir.Write("velmo/" + name + "/options.velmo",
                       sets::OptionsFileText(name, sets::kSets[0].mailbox));
        }
    }

    // The set each file holds: the program settings first, then the mailboxes
    // in order. A file that holds neither set fails the test.
    std::vector<int> SetsHeld()
    {
        std::vector<int> held;
        const std::string global = FDir.Read("velmo/globaloptions.velmo");
        const auto program = SetHeld(global, [](const sets::ValueSet &set) {
            return sets::GlobalOptionsFileText(set.program);
        });
        EXPECT_TRUE(program) << "globaloptions.velmo holds neither set:\n" << global;
        held.push_back(program.value_or(-1));
        for (int i = 1; i <= sets::kMailboxCount; ++i) {
            const std::string name = sets::MailboxName(i);
            const std::string bytes = FDir.Read("velmo/" + name + "/options.velmo");
            const auto mailbox = SetHeld(bytes, [&name](const sets::ValueSet &set) {
                return sets::OptionsFileText(name, set.mailbox);
            });
            EXPECT_TRUE(mailbox) << name << "/options.velmo holds neither set:\n" << bytes;
            held.push_back(mailbox.value_or(-1));
        }
        return held;
    }

    // Every entry below velmo/ that is not one of the settings files or the
    // mailbox folders: what a killed write left behind.
    std::vector<std::string> StrayEntries() const
    {
        namespace sfs = std::filesystem;
        std::vector<std::string> stray;
        for (const sfs::directory_entry &entry : sfs::recursive_directory_iterator(FDir.File("velmo"))) {
            const std::string relative = sfs::relative(entry.path(), FDir.File("velmo")).string();
            bool known = relative == "globaloptions.velmo";
            for (int i = 1; i <= sets::kMailboxCount; ++i) {
                const std::string name = sets::MailboxName(i);
                known = known || relative == name || relative == name + "/options.velmo";
            }
            if (!known)
                stray.push_back(relative);
        }
        return stray;
    }

    // Starts the main window on the folder, as the next start of the program
    // would, and checks that it loads what the files hold.
    void StartAndCheck(const std::vector<int> &held)
    {
        {
            CurrentDirectory cwd(FDir.Path());
            const DriverWindow window;
            const TForm1 &form = window.form;

            const sets::ProgramValues &program = sets::kSets[held[0]].program;
            EXPECT_EQ(form.hideTaskbarButton, program.hideTaskbar);
            EXPECT_EQ(form.blinkOnError, program.blinkOnError);
            ASSERT_EQ(form.mailCount, sets::kMailboxCount);
            for (int i = 1; i <= sets::kMailboxCount; ++i) {
                const sets::MailboxValues &values = sets::kSets[held[i]].mailbox;
                const mailInfo &info = form.mailList[i - 1]->info;
                EXPECT_EQ(info, (mailInfo{.password = values.password, .user = values.user,
                                          .namemail = sets::MailboxName(i), .host = values.host,
                                          .port = values.port, .letter = "0",
                                          .interval = values.minutes * 60000, .timeout = 30000}))
                    << sets::MailboxName(i);
            }
        }
        EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    }

    TempDir FDir;
};

TEST_F(KilledWritesTest, EveryFileHoldsTheOldOrTheNewValuesAndTheNextStartLoadsThem)
{
    RandomKills kills(kDefaultRounds, kMaxCommandsBeforeKill);
    int leftOver = 0;          // rounds whose kill left a temp file behind
    int changed = 0;           // files found holding set B
    uint64_t commandsRun = 0;  // commands the drivers finished
    for (int round = 0; round < kills.Rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of seed " + std::to_string(kills.Seed()));
        commandsRun += kills.RunAndKill(FDir.Path(), {});
        ASSERT_FALSE(HasFailure());

        const std::vector<int> held = SetsHeld();
        ASSERT_FALSE(HasFailure());
        leftOver += StrayEntries().empty() ? 0 : 1;
        for (int set : held)
            changed += set;

        ASSERT_NO_FATAL_FAILURE(StartAndCheck(held));
        EXPECT_EQ(StrayEntries(), std::vector<std::string>{}) << "after the next start";
        EXPECT_EQ(SetsHeld(), held) << "the start changed the files";
        ASSERT_FALSE(HasFailure());
    }
    std::cout << commandsRun << " commands finished in all; " << leftOver
              << " kills left a temp file for the next start; " << changed << " of "
              << kills.Rounds() * (sets::kMailboxCount + 1) << " files found holding set B" << std::endl;
}

}  // namespace
