// SPDX-License-Identifier: GPL-3.0-or-later
// The built program, started as a user would: the single-instance guard and
// the settings folder, seen from outside.

#include "tests/support/ChildProcess.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDir.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;

// Generous: a sanitizer build starts slowly on a busy machine.
constexpr auto kStartLimit = 60s;

bool IsFolder(const std::string &path)
{
    return std::filesystem::is_directory(std::filesystem::symlink_status(path));
}

bool IsEmptyFolder(const std::string &path)
{
    return std::filesystem::is_empty(path);
}

// True when a file of the folder is flock-ed by some process (/proc/locks names
// locked files by device and inode).
bool FolderHoldsALock(const std::string &folder)
{
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        struct stat info {};
        if (stat(entry.path().c_str(), &info) != 0)
            continue;
        char key[64];
        std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino));
        files.push_back(key);
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        fields >> number >> kind >> mode >> access >> pid >> file;
        if (kind == "FLOCK" && std::find(files.begin(), files.end(), file) != files.end())
            return true;
    }
    return false;
}

bool EndedBySigkill(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class ProcessTest : public testing::Test {
protected:
    // The program, in a folder of its own, with a lock folder of this test.
    std::unique_ptr<ChildProcess> Start(const TempDir &workDir,
                                        const std::vector<std::string> &arguments = {}) const
    {
        std::vector<std::string> argv = {VELMO_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<ChildProcess>(
            argv, Launch{workDir.Path(),
                         {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", FRuntime.Path()}}});
    }

    // Started and idle in its event loop: construction is over.
    static void ExpectRunsIdle(ChildProcess &child)
    {
        EXPECT_TRUE(PollUntil([&] { return !child.Running() || child.WaitsForEvents(); }, kStartLimit));
        EXPECT_TRUE(child.Running());
    }

    TempDir FRuntime;
};

// What a start that cannot use its lock folder says, as the first line of its
// standard error and in its error box.
std::string RefusalText(const std::string &lockFolder)
{
    return "Программа не может запуститься: «" + lockFolder + "» — не папка.\n";
}

// The first line of a file, with its line feed; Qt may add lines of its own.
std::string FirstLine(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    return text.substr(0, text.find('\n') + 1);
}

}  // namespace

TEST_F(ProcessTest, FirstStartCreatesTheSettingsFolderAndRuns)
{
    TempDir work;
    auto program = Start(work);

    EXPECT_TRUE(PollUntil([&] { return IsFolder(work.File("velmo")); }, kStartLimit));
    ExpectRunsIdle(*program);
    EXPECT_TRUE(FolderHoldsALock(FRuntime.Path()));
    EXPECT_TRUE(EndedBySigkill(program->Kill()));
}

TEST_F(ProcessTest, AFileNamedVelmoIsLeftAloneAndTheProgramRuns)
{
    TempDir work;
    work.Write("velmo", "a file");
    auto program = Start(work);

    EXPECT_TRUE(PollUntil([&] { return FolderHoldsALock(FRuntime.Path()); }, kStartLimit));
    ExpectRunsIdle(*program);
    EXPECT_TRUE(std::filesystem::is_regular_file(work.File("velmo")));
    EXPECT_EQ(work.Read("velmo"), "a file");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.Path()),
                            std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(EndedBySigkill(program->Kill()));
}

TEST_F(ProcessTest, SecondStartLeavesAtOnceAndANewStartRunsAfterTheFirstIsKilled)
{
    TempDir firstDir;
    auto first = Start(firstDir);
    ASSERT_TRUE(PollUntil([&] { return IsFolder(firstDir.File("velmo")); }, kStartLimit));

    TempDir secondDir;
    const auto started = std::chrono::steady_clock::now();
    auto second = Start(secondDir);
    const std::optional<int> status = second->WaitForExit(5s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("second start ended after %lld ms\n", static_cast<long long>(took.count()));

    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(IsEmptyFolder(secondDir.Path()));
    EXPECT_TRUE(first->Running());

    EXPECT_TRUE(EndedBySigkill(first->Kill()));
    TempDir thirdDir;
    auto third = Start(thirdDir);
    EXPECT_TRUE(PollUntil([&] { return IsFolder(thirdDir.File("velmo")); }, kStartLimit));
    ExpectRunsIdle(*third);
    EXPECT_TRUE(EndedBySigkill(third->Kill()));
}

TEST_F(ProcessTest, OfTwoStartsAtTheSameMomentExactlyOneRuns)
{
    TempDir dirA;
    TempDir dirB;
    auto a = Start(dirA);
    auto b = Start(dirB);

    ASSERT_TRUE(PollUntil([&] { return !a->Running() || !b->Running(); }, kStartLimit));
    ChildProcess &ended = a->Running() ? *b : *a;
    ChildProcess &runner = a->Running() ? *a : *b;
    const TempDir &endedDir = a->Running() ? dirB : dirA;
    const TempDir &runnerDir = a->Running() ? dirA : dirB;

    const std::optional<int> status = ended.WaitForExit(0ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(PollUntil([&] { return IsFolder(runnerDir.File("velmo")); }, kStartLimit));
    ExpectRunsIdle(runner);
    EXPECT_TRUE(IsEmptyFolder(endedDir.Path()));
    EXPECT_TRUE(EndedBySigkill(runner.Kill()));
}

TEST_F(ProcessTest, TheCommandLineIsNotRead)
{
    // Options Qt would act on: an unknown platform plugin ends a program
    // that hands Qt its arguments, and the style sheet would be loaded.
    const std::vector<std::vector<std::string>> commandLines = {
        {"-platform", "no-such-platform"},
        {"-stylesheet", "/no/such/file.qss", "-reverse"},
    };
    for (const std::vector<std::string> &arguments : commandLines) {
        SCOPED_TRACE(arguments.front());
        TempDir work;
        auto program = Start(work, arguments);
        EXPECT_TRUE(PollUntil([&] { return IsFolder(work.File("velmo")); }, kStartLimit));
        ExpectRunsIdle(*program);
        EXPECT_TRUE(EndedBySigkill(program->Kill()));
    }
}

TEST_F(ProcessTest, SettingsFilesThatAreNotRegularFilesDoNotHoldUpTheStart)
{
    // A FIFO would block an open for reading until a writer comes; a link to
    // /dev/zero would be read until memory runs out.
    TempDir work;
    std::filesystem::create_directories(work.File("velmo/fifo"));
    std::filesystem::create_directories(work.File("velmo/zero"));
    ASSERT_EQ(mkfifo(work.File("velmo/globaloptions.velmo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(work.File("velmo/fifo/options.velmo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", work.File("velmo/zero/options.velmo"));

    auto program = Start(work);

    ExpectRunsIdle(*program);
    EXPECT_TRUE(EndedBySigkill(program->Kill()));
}

// Without a runtime folder of the session, the lock goes to a folder of the
// user's own in the temp folder; a file another user put at that name stops
// the start, which says why and waits on its error box without touching its
// folder. (Answering the box ends it with status 1: the end-to-end test.)
TEST_F(ProcessTest, AStartThatCannotUseItsLockFolderSaysWhyAndRunsNothing)
{
    TempDir work;
    TempDir temp;
    TempDir output;
    const std::string lockFolder = temp.File("velmo-" + std::to_string(geteuid()));
    temp.Write(std::filesystem::path(lockFolder).filename().string(), "planted");
    Launch launch{work.Path(),
                  {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", temp.Path()}}};
    launch.errorFile = output.File("stderr");
    ChildProcess program({VELMO_PROGRAM}, launch);

    EXPECT_TRUE(PollUntil([&] {
        return !program.Running() || (FirstLine(launch.errorFile) == RefusalText(lockFolder) && program.WaitsForEvents());
    }, kStartLimit)) << FirstLine(launch.errorFile);
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(FirstLine(launch.errorFile), RefusalText(lockFolder));
    EXPECT_TRUE(IsEmptyFolder(work.Path()));
    EXPECT_EQ(temp.Read(std::filesystem::path(lockFolder).filename().string()), "planted");
    EXPECT_TRUE(EndedBySigkill(program.Kill()));
}
