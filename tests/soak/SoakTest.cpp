// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of the main window against a POP3 server that misbehaves at
// random: 200 mailboxes checked every minute, with the wait steps shortened so
// that a minute passes in a fraction of a second, while mailboxes are created,
// edited, marked as read and deleted through the window's commands. At the
// end the program must have kept its books: every mailbox reports again once
// the server behaves, the process holds no more descriptors and threads than
// after the warm-up and about as much memory, and the settings folder holds
// exactly the mailboxes of the list, each file as the list says.
//
// The run lasts kDefaultSoak, or VELMO_SOAK_SECONDS seconds when that is set;
// VELMO_SOAK_SEED repeats the run of a seed (the seed is printed at start).

#include "app/StringGrid.h"
#include "app/UnitVelmo.h"
#include "app/WindowLayout.h"
#include "check/StatusText.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "tests/app/AppFixture.h"
#include "tests/app/DialogScript.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/app/StandInTrayHost.h"
#include "tests/app/TypedOptions.h"
#include "tests/dialogs/QtPrint.h"
#include "tests/soak/ProcessMeter.h"
#include "tests/support/EventWait.h"
#include "tests/support/FaultPop3Server.h"
#include "tests/support/StepGate.h"
#include "tests/support/TestMailbox.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kMailboxes = 200;
// Every mailbox is checked at the shortest interval the dialog takes.
constexpr int32_t kOneMinuteMs = 60000;
// The commands keep the number of mailboxes within this band.
constexpr int kFewestMailboxes = 190;
constexpr int kMostMailboxes = 210;
// One step of a check thread's wait: a one-minute interval is 60 steps.
constexpr std::chrono::milliseconds kStep{5};
// A silent server fails a check this soon instead of after 30 seconds.
constexpr int32_t kReceiveTimeoutMs = 250;
constexpr std::chrono::milliseconds kTricklePause{20};
constexpr int kFaultPercent = 40;
constexpr int kNewLettersPercent = 20;

constexpr std::chrono::seconds kWarmUp{30};
constexpr std::chrono::seconds kDefaultSoak{120};
constexpr const char *kSoakSecondsVariable = "VELMO_SOAK_SECONDS";
constexpr const char *kSeedVariable = "VELMO_SOAK_SEED";
constexpr std::chrono::seconds kProgressEvery{10};
// Pause between two commands: up to this long, the window running meanwhile.
constexpr unsigned kMaxPauseMs = 20;

// Bounds of the waits at the end; only a failing run waits this long.
constexpr std::chrono::milliseconds kReportLimit = 180s;
constexpr std::chrono::milliseconds kRestLimit = 60s;

// How far the memory may grow from the end of the warm-up to the end of the
// run (see the test's comment): the blocks allocated and not freed, and the
// resident memory.
// The allocated blocks grew by 0.3 to 0.5 MB at rest on a quiet machine in
// every build, and by 3.9 MB under ThreadSanitizer with the machine loaded
// (90,000 connections, the test's own records of them included); a leak of a
// few hundred bytes per connection still goes beyond 16 MB.
constexpr long kHeapGrowthLimitKb = 16 * 1024;
constexpr long kHeapGrowthBytesPerConnection = 16;
constexpr long kBytesPerKb = 1024;
constexpr long kRssGrowthLimitKb = 64 * 1024;
// ThreadSanitizer's history of each thread's last memory accesses, at its
// default history_size (built with VELMO_SOAK_THREAD_SANITIZER, CMakeLists.txt).
#ifdef VELMO_SOAK_THREAD_SANITIZER
constexpr long kThreadHistoryKb = 1024;
#else
constexpr long kThreadHistoryKb = 0;
#endif

// The time the rows show.
const QTime kRunTime{9, 0, 0};

std::chrono::seconds SoakLength()
{
    const char *text = std::getenv(kSoakSecondsVariable);
    return text ? std::chrono::seconds(std::strtol(text, nullptr, 10)) : kDefaultSoak;
}

uint64_t Seed()
{
    const char *text = std::getenv(kSeedVariable);
    return text ? std::strtoull(text, nullptr, 10) : std::random_device()();
}

std::string Numbered(char prefix, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%c%05d", prefix, number);
    return text;
}

// Lets the window run for a while: hand-overs, timers, repaints.
void RunEventsFor(std::chrono::milliseconds length)
{
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

// A window that, once told, notes every mailbox whose row reports a good check.
class SoakForm : public TForm1 {
public:
    using TForm1::TForm1;

    void SyncRow(int32_t row, const std::string &status, int32_t newCount, int32_t count,
                 const std::string &namemail) override
    {
        TForm1::SyncRow(row, status, newCount, count, namemail);
        if (noteReports && status == statustext::Checked())
            reported.insert(namemail);
    }

    bool noteReports = false;
    std::set<std::string> reported;
};

class SoakTest : public InTempDir {
protected:
    void SetUp() override
    {
        std::cout << "soak seed " << FSeed << " (" << kSeedVariable << " repeats it)" << std::endl;
        RecordProperty("seed", std::to_string(FSeed));
    }

    std::unique_ptr<SoakForm> OpenWindow()
    {
        TForm1Options options;
        options.threadOptions = [this](const mailInfo &) {
            return MailThreadOptions{.step = FGate.NewWaiter(), .receiveTimeoutMs = kReceiveTimeoutMs};
        };
        options.clock = [] { return kRunTime; };
        options.trayHost = [](QObject *parent) { return new StandInTrayHost(true, parent); };
        auto form = std::make_unique<SoakForm>(options);
        form->SetDialogs({&FrmOption, &FrmAbout, &FrmGlobOpt, &FrmConfirm});
        return form;
    }

    // A mailbox folder on the server, checked every minute.
    void MakeServerMailbox(int number)
    {
        mailInfo info = TestMailbox(FServer.Port());
        info.namemail = Numbered('m', number);
        info.user = Numbered('u', number);
        info.interval = kOneMinuteMs;
        MakeMailbox(info.namemail, OptionsFileText(info));
    }

    // Runs a menu item as a click would, its dialog (if any) answered by
    // `answer`; the command must show exactly the message boxes `shown`. A
    // dialog left open (a step that never ran) is closed after kLimit, so the
    // run fails instead of hanging.
    void Run(QAction *item, QWidget *dialog = nullptr, std::function<void()> answer = {},
             const std::vector<QString> &shown = {})
    {
        const std::size_t before = FBoxes.Boxes().size();
        DialogScript script;
        if (dialog)
            script.Then(*dialog, std::move(answer));
        TriggerWithWatchdog(item, kLimit);
        EXPECT_TRUE(script.Done()) << item->text().toStdString();
        std::vector<QString> texts;
        for (std::size_t i = before; i < FBoxes.Boxes().size(); ++i)
            texts.push_back(FBoxes.Boxes()[i].text);
        EXPECT_EQ(texts, shown) << item->text().toStdString();
    }

    int RandomRow(const TForm1 &form) { return 1 + static_cast<int>(FRandom() % form.mailCount); }

    void Create(TForm1 &form)
    {
        const int number = FNextNumber++;
        Run(form.ItemCreateNewMail, &FrmOption, [this, number] {
            Type(FrmOption, {.name = QString::fromStdString(Numbered('m', number)),
                             .host = "127.0.0.1",
                             .port = QString::number(FServer.Port()),
                             .user = QString::fromStdString(Numbered('u', number)),
                             .password = "secret",
                             .interval = "1"});
            FrmOption.Button1->click();
        });
        ++FRun["create"];
    }

    void Delete(TForm1 &form)
    {
        form.StringGrid1->SetRow(RandomRow(form));
        // The folder's one message: deleted.
        Run(form.ItemDeleteMail, &FrmConfirm, [this] { FrmConfirm.Button1->click(); },
            {QStringLiteral("Удален")});
        ++FRun["delete"];
    }

    // A new name (its folder moves), a new user (the account starts afresh)
    // or a new password.
    void Edit(TForm1 &form)
    {
        form.StringGrid1->SetRow(RandomRow(form));
        const int number = FNextNumber++;
        Typed typed;
        const char *kind = "";
        switch (FRandom() % 3) {
        case 0:
            typed.name = QString::fromStdString(Numbered('m', number));
            kind = "rename";
            break;
        case 1:
            typed.user = QString::fromStdString(Numbered('u', number));
            kind = "new user";
            break;
        default:
            typed.password = QString::fromStdString(Numbered('p', number));
            kind = "new password";
            break;
        }
        Run(form.ItemOptionMail, &FrmOption, [this, typed] {
            Type(FrmOption, typed);
            FrmOption.Button1->click();
        });
        ++FRun[kind];
    }

    void MarkRead(TForm1 &form)
    {
        form.StringGrid1->SetRow(RandomRow(form));
        Run(form.ItemReadLetter);
        ++FRun["mark read"];
    }

    void CheckNow(TForm1 &form)
    {
        form.StringGrid1->SetRow(RandomRow(form));
        Run(form.ItemCheckNow);
        ++FRun["check now"];
    }

    // One command drawn at random, the user's pace between commands.
    void OneCommand(TForm1 &form)
    {
        const unsigned draw = FRandom() % 100;
        if (draw < 15) {
            if (form.mailCount < kMostMailboxes)
                Create(form);
        } else if (draw < 30) {
            if (form.mailCount > kFewestMailboxes)
                Delete(form);
        } else if (draw < 50) {
            Edit(form);
        } else if (draw < 75) {
            MarkRead(form);
        } else if (draw < 95) {
            CheckNow(form);
        } else if (draw < 98) {
            Run(form.ItemReadLetterAll);
            ++FRun["mark all read"];
        } else {
            Run(form.ItemCheckAll);
            ++FRun["check all"];
        }
        RunEventsFor(std::chrono::milliseconds(FRandom() % (kMaxPauseMs + 1)));
    }

    void Churn(TForm1 &form, std::chrono::seconds length)
    {
        const auto end = std::chrono::steady_clock::now() + length;
        auto report = std::chrono::steady_clock::now() + kProgressEvery;
        while (std::chrono::steady_clock::now() < end && !HasFailure()) {
            OneCommand(form);
            if (std::chrono::steady_clock::now() >= report) {
                std::cout << "running: " << FServer.Accepted() << " connections, " << ProcessLoad::Now()
                          << std::endl;
                report += kProgressEvery;
            }
        }
        while (form.mailCount < kMailboxes && !HasFailure())
            Create(form);
        while (form.mailCount > kMailboxes && !HasFailure())
            Delete(form);
    }

    // Holds every check thread in its wait, with no check and no connection
    // under way, and measures the process so.
    ProcessLoad AtRest(TForm1 &form)
    {
        FGate.Hold();
        const bool resting = WaitUntil(
            [&] {
                return FGate.Parked() == static_cast<std::size_t>(form.mailCount)
                    && MailThread::LiveCount() == form.mailCount && FServer.OpenConnections() == 0;
            },
            kRestLimit);
        EXPECT_TRUE(resting) << FGate.Parked() << " of " << form.mailCount << " threads parked, "
                             << MailThread::LiveCount() << " alive, " << FServer.OpenConnections()
                             << " connections open";
        return ProcessLoad::Now();
    }

    // The mailboxes of the list that have not reported a good check since
    // the form began to note them.
    static std::vector<std::string> Unreported(const SoakForm &form)
    {
        std::vector<std::string> names;
        for (const auto &entry : form.mailList) {
            if (!form.reported.contains(entry->info.namemail))
                names.push_back(entry->info.namemail);
        }
        return names;
    }

    void ExpectListMatchesTable(const TForm1 &form)
    {
        ASSERT_EQ(form.mailCount, static_cast<int>(form.mailList.size()));
        EXPECT_EQ(form.StringGrid1->RowCount(), form.mailCount + 1);
        std::set<uint32_t> ids;
        for (int i = 0; i < form.mailCount; ++i) {
            const TForm1::threadList &entry = *form.mailList[i];
            EXPECT_EQ(entry.row, i + 1);
            EXPECT_EQ(form.StringGrid1->Cells(kNameColumn, entry.row), entry.info.namemail);
            EXPECT_TRUE(ids.insert(entry.threadId).second) << entry.info.namemail;
        }
    }

    // The settings folder holds one folder per mailbox of the list, each with
    // its options file as the list says, and no other folder or file but the
    // program settings file.
    void ExpectDiskMatchesList(const TForm1 &form)
    {
        namespace sfs = std::filesystem;
        std::set<std::string> listed;
        for (const auto &entry : form.mailList) {
            listed.insert(entry->info.namemail);
            const std::string folder = "velmo/" + entry->info.namemail;
            EXPECT_EQ(FDir.Read(folder + "/options.velmo"), OptionsFileText(entry->info)) << folder;
            std::set<std::string> held;
            for (const sfs::directory_entry &file : sfs::directory_iterator(FDir.File(folder)))
                held.insert(file.path().filename().string());
            EXPECT_EQ(held, std::set<std::string>{"options.velmo"}) << folder;
        }
        std::set<std::string> folders;
        std::set<std::string> files;
        for (const sfs::directory_entry &entry : sfs::directory_iterator(FDir.File("velmo"))) {
            const std::string name = entry.path().filename().string();
            (entry.is_directory() ? folders : files).insert(name);
        }
        EXPECT_EQ(folders, listed);
        files.erase("globaloptions.velmo");
        EXPECT_TRUE(files.empty()) << *files.begin();
    }

    void PrintSummary(const TForm1 &form, std::chrono::steady_clock::duration took) const
    {
        std::cout << "soak: " << std::chrono::duration_cast<std::chrono::seconds>(took).count()
                  << " s, " << form.mailCount << " mailboxes at the end; connections "
                  << FServer.Accepted() << ", answered to QUIT " << FServer.Completed() << "; faults";
        for (std::size_t kind = 1; kind < FaultPop3Server::kFaultKinds; ++kind) {
            const auto fault = static_cast<FaultPop3Server::Fault>(kind);
            std::cout << " " << FaultPop3Server::Name(fault) << " " << FServer.WithFault(fault);
        }
        std::cout << "; commands";
        for (const auto &[command, count] : FRun)
            std::cout << " " << command << " " << count;
        std::cout << std::endl;
    }

    const uint64_t FSeed = Seed();
    std::mt19937_64 FRandom{FSeed};
    FaultPop3Server FServer{{.seed = FSeed,
                             .faultPercent = kFaultPercent,
                             .newLettersPercent = kNewLettersPercent,
                             .tricklePause = kTricklePause}};
    StepGate FGate{kStep};
    int FNextNumber = kMailboxes;
    std::map<std::string, int> FRun;  // commands run, by kind

    // Answers every message box; Run() looks at what each command showed.
    ModalBoxWatcher FBoxes;

    TFrmOption FrmOption;
    TFrmAbout FrmAbout;
    TFrmGlobOpt FrmGlobOpt;
    TFrmConfirm FrmConfirm;
};

// Memory is compared twice, with tolerances, since allocators and sanitizers
// keep memory of their own that settles only slowly.
//
// The blocks allocated and not freed, as the allocator counts them, leave all
// that out. They grow by under 0.5 MB over the default run in all three
// builds (0.65 MB over a run of 300 s), much of it the test's own: the fake
// server keeps every letter it ever delivered, a few bytes per connection,
// and the test keeps its records. The limit, 2 MB plus 16 bytes per
// connection, catches a leak of about a hundred bytes per check.
//
// The resident memory also holds what the allocator and sanitizer keep.
// Over the default run the normal build grows by under 1 MB.
// AddressSanitizer grows by about 25 MB (37 MB over a run of 300 s, levelling
// off): its quarantine of freed blocks fills up to its size, kept to 16 MB
// plus 64 kB per thread for this test (CMakeLists.txt), and its records of
// the call stacks of allocations fill up with the program's code paths;
// without either the growth is about 4 MB. ThreadSanitizer keeps for every
// thread a history of its last memory accesses, about 1 MB each, which the
// threads started late in the warm-up fill only later: their histories come
// on top of the limit (a default run grew by 100 MB, one of 300 s by 51 MB,
// a default run with the shortest history, history_size=0, by 16 MB).
// 64 MB still catches a leak per check or per command outside the allocator:
// the run makes tens of thousands of checks, so a few kilobytes each exceed it.
TEST_F(SoakTest, TheWindowKeepsItsBooksUnderFaultsAndCommands)
{
    const auto started = std::chrono::steady_clock::now();
    for (int number = 0; number < kMailboxes; ++number)
        MakeServerMailbox(number);
    auto form = OpenWindow();
    ASSERT_EQ(form->mailCount, kMailboxes);

    // Warm-up: every command and dialog once or more, every allocator warm.
    Churn(*form, kWarmUp);
    const ProcessLoad warm = AtRest(*form);
    const std::size_t warmConnections = FServer.Accepted();
    std::cout << "after the warm-up: " << warm << std::endl;
    FGate.Release();

    Churn(*form, SoakLength());
    ASSERT_EQ(form->mailCount, kMailboxes);

    // The faults stop; from now on every mailbox must report a good check.
    FServer.SetFaults(false);
    form->noteReports = true;
    Run(form->ItemCheckAll);
    std::vector<std::string> unreported;
    const bool reported = WaitUntil([&] { return (unreported = Unreported(*form)).empty(); }, kReportLimit);
    EXPECT_TRUE(reported) << unreported.size() << " mailboxes without a good check since the faults stopped, "
                          << "the first: " << unreported.front();

    const ProcessLoad end = AtRest(*form);
    std::cout << "at the end: " << end << std::endl;
    // Qt's own threads (its thread pool, each with a wake-up descriptor)
    // come and go by themselves: the counts must come down, within a bound.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const ProcessLoad now = ProcessLoad::Now();
            return now.threads <= warm.threads && now.descriptors <= warm.descriptors;
        },
        kRestLimit))
        << ProcessLoad::Now() << " against " << warm;
    const auto connections = static_cast<long>(FServer.Accepted() - warmConnections);
    EXPECT_LE(end.heapKb,
              warm.heapKb + kHeapGrowthLimitKb + connections * kHeapGrowthBytesPerConnection / kBytesPerKb)
        << "after " << connections << " connections";
    EXPECT_LE(end.rssKb, warm.rssKb + kRssGrowthLimitKb + kThreadHistoryKb * static_cast<long>(end.threads));

    ExpectListMatchesTable(*form);
    ExpectDiskMatchesList(*form);
    // No message box but the one of each delete, not even between commands.
    EXPECT_EQ(FBoxes.Boxes().size(), static_cast<std::size_t>(FRun["delete"]));
    for (std::size_t kind = 1; kind < FaultPop3Server::kFaultKinds; ++kind) {
        const auto fault = static_cast<FaultPop3Server::Fault>(kind);
        EXPECT_GT(FServer.WithFault(fault), 0u) << FaultPop3Server::Name(fault);
    }
    EXPECT_GT(FServer.Completed(), 0u);
    PrintSummary(*form, std::chrono::steady_clock::now() - started);

    FGate.Release();
    form.reset();
}

}  // namespace
