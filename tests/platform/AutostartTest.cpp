// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Autostart.h"

#include "tests/platform/ChildProcessRun.h"
#include "tests/platform/IniWriteChecks.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace sfs = std::filesystem;

// The entry's text after its Exec key (and Path key, when it has one).
constexpr char kTail[] = "Icon=velmo\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
constexpr char kHead[] = "[Desktop Entry]\nType=Application\nName=Velmo\n"
                         "Comment=Watches POP3 mailboxes for new mail from the notification area\n";

// A program folder and a working folder under a temp folder, and an
// autostart folder of their own below "config".
class AutostartTest : public testing::Test {
protected:
    std::string Dir() const { return FDir.Path(); }
    autostart::Environment Config() const { return {FDir.File("config"), FDir.File("home")}; }
    std::string EntryPath() const { return FDir.File("config/autostart/velmo.desktop"); }

    // An executable file at the relative path, its folders made.
    void MakeExecutable(const std::string &relative, mode_t mode = 0755) const
    {
        sfs::create_directories(sfs::path(FDir.File(relative)).parent_path());
        FDir.Write(relative, "#!/bin/sh\n");
        ASSERT_EQ(chmod(FDir.File(relative).c_str(), mode), 0);
    }
    // The entry of a program at the relative path, run in the relative folder.
    autostart::Entry EntryOf(const std::string &program, const std::string &workingFolder) const
    {
        return autostart::Entry(Config(), {FDir.File(program), FDir.File(workingFolder)});
    }
    void WriteEntryFile(const std::string &bytes) const
    {
        sfs::create_directories(FDir.File("config/autostart"));
        FDir.Write("config/autostart/velmo.desktop", bytes);
    }

    TempDir FDir;
};

// The output of desktop-file-validate on a file (stdout and stderr), and
// whether it passed; nullopt when the tool is not installed.
std::optional<std::pair<bool, std::string>> Validate(const std::string &path)
{
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        return std::nullopt;
    FILE *pipe = popen(("desktop-file-validate '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[512];
    while (const size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    return std::make_pair(WIFEXITED(status) && WEXITSTATUS(status) == 0, output);
}

// Whether a file appears at the path before the limit, looked for every
// few milliseconds: for a file a program started by another makes.
bool AppearsWithin(const std::string &path, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!sfs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(AutostartTest, TheEntryLivesInTheConfigFolderOrElseInHomeConfig)
{
    struct Case {
        autostart::Environment environment;
        std::string path;
    };
    const std::vector<Case> cases = {
        {{"/x/config", "/home/anna"}, "/x/config/autostart/velmo.desktop"},
        {{"", "/home/anna"}, "/home/anna/.config/autostart/velmo.desktop"},
        {{"relative/config", "/home/anna"}, "/home/anna/.config/autostart/velmo.desktop"},
        {{"~/config", "/home/anna"}, "/home/anna/.config/autostart/velmo.desktop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.environment.configHome);
        EXPECT_EQ(autostart::Entry(c.environment, {"/usr/bin/velmo", "/"}).Path(), c.path);
    }
}

// This process's environment: unset and empty are alike, and without HOME
// the user database names the home folder.
TEST_F(AutostartTest, ThisEnvironmentReadsTheVariables)
{
    struct Saved {
        std::optional<std::string> config, home;
        ~Saved()
        {
            Restore("XDG_CONFIG_HOME", config);
            Restore("HOME", home);
        }
        static void Restore(const char *name, const std::optional<std::string> &value)
        {
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        }
    } saved;
    for (const char *name : {"XDG_CONFIG_HOME", "HOME"}) {
        if (const char *value = std::getenv(name))
            (name[0] == 'H' ? saved.home : saved.config) = value;
    }

    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    setenv("HOME", "/home/anna", 1);
    autostart::Environment environment = autostart::ThisEnvironment();
    EXPECT_EQ(environment.configHome, "/x/config");
    EXPECT_EQ(environment.home, "/home/anna");

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "", 1);
    environment = autostart::ThisEnvironment();
    EXPECT_EQ(environment.configHome, "");
    const std::string userHome = environment.home;
    EXPECT_TRUE(!userHome.empty() && userHome.front() == '/') << userHome;
    unsetenv("HOME");
    EXPECT_EQ(autostart::ThisEnvironment().home, userHome);
}

TEST_F(AutostartTest, ThisProgramIsTheRunningExecutableInTheCurrentFolder)
{
    const autostart::Program program = autostart::ThisProgram();
    EXPECT_EQ(program.path, sfs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(program.workingFolder, sfs::current_path().string());
}

// With the launcher beside the program, the entry starts the launcher, which
// picks the working folder itself; a program without an executable launcher
// beside it is started itself, in its working folder. Every character of
// the paths comes back as it was through the quoting and escapes.
TEST_F(AutostartTest, TheEntryStartsTheLauncherBesideOrTheProgramInItsFolder)
{
    const std::string build = R"(b $x 100% "q" `c` d\e)";
    const std::string work = "work 'n \"q\" \\ \t";
    MakeExecutable("usr/bin/velmo");
    MakeExecutable("usr/bin/velmo-launcher");
    MakeExecutable(build + "/velmo");
    MakeExecutable("plain/velmo");
    MakeExecutable("plain/velmo-launcher", 0644);  // not executable: no launcher
    sfs::create_directories(FDir.File(work));

    struct Case {
        const char *name;
        std::string program;
        std::string keys;  // Exec and Path
    };
    const std::vector<Case> cases = {
        {"installed", "usr/bin/velmo", "Exec=\"" + Dir() + "/usr/bin/velmo-launcher\"\n"},
        {"from a build", build + "/velmo",
         "Exec=env \"" + Dir() + R"(/b \\$x 100%% \\"q\\" \\`c\\` d\\\\e/velmo")" + "\n"
             + "Path=" + Dir() + R"(/work 'n "q" \\ \t)" + "\n"},
        {"a launcher that cannot run", "plain/velmo",
         "Exec=\"" + Dir() + "/plain/velmo\"\nPath=" + Dir() + R"(/work 'n "q" \\ \t)" + "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const autostart::Entry entry = EntryOf(c.program, work);
        const std::string expected = kHead + c.keys + kTail;
        EXPECT_EQ(entry.Text(), expected);

        ASSERT_TRUE(entry.Set(true));
        EXPECT_EQ(FDir.Read("config/autostart/velmo.desktop"), expected);
        EXPECT_TRUE(entry.IsOn());
        EXPECT_EQ(NamesIn(FDir.File("config/autostart")), std::vector<std::string>{"velmo.desktop"});

        if (const auto validated = Validate(EntryPath())) {
            EXPECT_TRUE(validated->first) << validated->second;
            EXPECT_EQ(validated->second, "");
        } else {
            ADD_FAILURE() << "desktop-file-validate is not installed";
        }
    }
}

// The desktop starts what the entry names: for a program in a folder whose
// name holds '%' and blanks, written for a desktop entry as "%%" (alone, '%'
// starts a field code), the entry passes desktop-file-validate and GLib's
// launcher (gio launch, as a GNOME login runs the autostart folder) starts
// the program in its working folder.
TEST_F(AutostartTest, AProgramInAFolderWithPercentAndBlanksIsStartedFromTheEntry)
{
    constexpr auto kToolLimit = std::chrono::seconds(60);
    const std::string build = "my build 100%";
    const std::string work = "work 50% done";
    sfs::create_directories(FDir.File(build));
    sfs::create_directories(FDir.File(work));
    // The program notes where it runs, in one step once it is written.
    FDir.Write(build + "/velmo", "#!/bin/sh\npwd >'" + FDir.File("ran.tmp") + "' && mv '" + FDir.File("ran.tmp")
                                     + "' '" + FDir.File("ran") + "'\n");
    ASSERT_EQ(chmod(FDir.File(build + "/velmo").c_str(), 0755), 0);
    const autostart::Entry entry = EntryOf(build + "/velmo", work);
    ASSERT_TRUE(entry.Set(true));
    EXPECT_TRUE(entry.IsOn());

    const CommandResult validated = RunCommand({"desktop-file-validate", EntryPath()}, Launch{}, kToolLimit);
    EXPECT_TRUE(validated.Succeeded()) << validated.output << validated.errors;
    EXPECT_EQ(validated.output + validated.errors, "");

    const CommandResult launched = RunCommand({"gio", "launch", EntryPath()}, Launch{}, kToolLimit);
    ASSERT_TRUE(launched.Succeeded()) << FDir.Read("config/autostart/velmo.desktop") << launched.output
                                      << launched.errors;
    EXPECT_TRUE(AppearsWithin(FDir.File("ran"), kToolLimit)) << "the program did not run";
    EXPECT_EQ(FDir.Read("ran"), FDir.File(work) + "\n");
}

// Paths a desktop entry cannot hold: nothing is written.
TEST_F(AutostartTest, APathNoEntryCanHoldIsRefused)
{
    MakeExecutable("bin/velmo");
    struct Case {
        const char *name;
        autostart::Program program;
    };
    const std::vector<Case> cases = {
        {"a program path that is not UTF-8", {FDir.File("bin/velmo\xFF"), FDir.Path()}},
        {"a working folder that is not UTF-8", {FDir.File("bin/velmo"), FDir.File("w\xC3")}},
        {"a control character", {FDir.File("bin/velmo"), FDir.File("w\x01")}},
        {"a relative program path", {"bin/velmo", FDir.Path()}},
        {"no program path", {"", FDir.Path()}},
        {"a relative working folder", {FDir.File("bin/velmo"), "work"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const autostart::Entry entry(Config(), c.program);
        EXPECT_EQ(entry.Text(), std::nullopt);
        EXPECT_FALSE(entry.Set(true));
        EXPECT_FALSE(sfs::exists(EntryPath()));
    }
}

// The missing config and autostart folders are made, for the user alone;
// unticking removes the file, and a missing file is already off.
TEST_F(AutostartTest, OnMakesTheFoldersAndOffRemovesTheFile)
{
    MakeExecutable("bin/velmo");
    const autostart::Entry entry(autostart::Environment{FDir.File("a/config"), ""},
                                 {FDir.File("bin/velmo"), FDir.Path()});
    ASSERT_EQ(entry.Path(), FDir.File("a/config/autostart/velmo.desktop"));
    EXPECT_FALSE(entry.IsOn());

    ASSERT_TRUE(entry.Set(true));
    EXPECT_TRUE(entry.IsOn());
    for (const char *folder : {"a", "a/config", "a/config/autostart"})
        EXPECT_EQ(ModeOf(FDir.File(folder)) & 07777, 0700u) << folder;
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(ModeOf(entry.Path()) & 07777, 0666u & ~mask);

    ASSERT_TRUE(entry.Set(true));  // again: replaced, nothing else
    EXPECT_EQ(NamesIn(FDir.File("a/config/autostart")), std::vector<std::string>{"velmo.desktop"});

    ASSERT_TRUE(entry.Set(false));
    EXPECT_FALSE(entry.IsOn());
    EXPECT_FALSE(sfs::exists(entry.Path()));
    EXPECT_TRUE(entry.Set(false));
}

// What an existing file says: an entry is ours when it starts the launcher
// or the program (by file name), and on when the desktop runs it at login.
// Turning off removes only an entry of ours.
TEST_F(AutostartTest, TheStateComesFromTheFileAndOffRemovesOnlyOurs)
{
    MakeExecutable("bin/velmo");
    struct Case {
        const char *name;
        std::string text;
        bool on;
        bool removed;
    };
    const std::string group = "[Desktop Entry]\nType=Application\nName=Velmo\n";
    const std::vector<Case> cases = {
        {"the menu entry copied", group + "Exec=velmo-launcher\nIcon=velmo\n", true, true},
        {"the program of a build", group + "Exec=\"/home/a/my build/velmo\"\nPath=/home/a\n", true, true},
        {"CRLF lines and blanks", "[Desktop Entry]\r\nExec = /usr/bin/velmo-launcher --x\r\n", true, true},
        {"escaped quotes in the path", group + R"(Exec="/a/\\"b\\"/velmo")" + "\n", true, true},
        {"started through env", group + "Exec=env \"/a/100%% b/velmo\"\n", true, true},
        {"started through env by its path", group + "Exec=/usr/bin/env /a/velmo-launcher\n", true, true},
        {"hidden", group + "Exec=velmo-launcher\nHidden=true\n", false, true},
        {"disabled", group + "Exec=velmo-launcher\nX-GNOME-Autostart-enabled=false\n", false, true},
        {"another program", group + "Exec=/usr/bin/velmo-other\n", false, false},
        {"env starting another program", group + "Exec=env /usr/bin/velmo-other velmo\n", false, false},
        {"a program in a folder named velmo", group + "Exec=/opt/velmo/run\n", false, false},
        {"Exec in another group", group + "[Desktop Action x]\nExec=velmo-launcher\n", false, false},
        {"Exec before any group", "Exec=velmo-launcher\n" + group, false, false},
        {"a comment", group + "# Exec=velmo-launcher\n", false, false},
        {"empty", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteEntryFile(c.text);
        const autostart::Entry entry = EntryOf("bin/velmo", "");
        EXPECT_EQ(entry.IsOn(), c.on);
        EXPECT_TRUE(entry.Set(false));
        EXPECT_EQ(sfs::exists(EntryPath()), !c.removed);
        if (!c.removed) {
            EXPECT_EQ(FDir.Read("config/autostart/velmo.desktop"), c.text);
        }
    }
}

// A link to an entry of ours counts as one (the desktop follows it); turning
// off removes the link, never what it leads to.
TEST_F(AutostartTest, ALinkToOurEntryIsOnAndOffRemovesTheLink)
{
    FDir.Write("menu.desktop", "[Desktop Entry]\nExec=velmo-launcher\n");
    sfs::create_directories(FDir.File("config/autostart"));
    sfs::create_symlink(FDir.File("menu.desktop"), EntryPath());
    const autostart::Entry entry = EntryOf("bin/velmo", "");
    EXPECT_TRUE(entry.IsOn());
    EXPECT_TRUE(entry.Set(false));
    EXPECT_FALSE(sfs::is_symlink(EntryPath()));
    EXPECT_EQ(FDir.Read("menu.desktop"), "[Desktop Entry]\nExec=velmo-launcher\n");
}

// What stands in the way is left as it was, and no temp file stays.
TEST_F(AutostartTest, ARefusedWriteLeavesNothing)
{
    MakeExecutable("bin/velmo");
    struct Case {
        const char *name;
        std::function<void()> make;
        std::string checked;  // a file that must keep its bytes
        std::string bytes;
        std::string folder;   // a folder that must hold nothing new
    };
    const std::vector<Case> cases = {
        {"a file where the autostart folder should be",
         [&] {
             sfs::create_directories(FDir.File("config"));
             FDir.Write("config/autostart", "x");
         },
         "config/autostart", "x", "config"},
        {"a file where the config folder should be", [&] { FDir.Write("config", "y"); }, "config", "y", ""},
        {"a folder where the entry should be",
         [&] {
             sfs::create_directories(EntryPath());
             FDir.Write("config/autostart/velmo.desktop/keep", "z");
         },
         "config/autostart/velmo.desktop/keep", "z", "config/autostart"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sfs::remove_all(FDir.File("config"));
        c.make();
        const std::vector<std::string> before = NamesIn(FDir.File(c.folder));
        const autostart::Entry entry = EntryOf("bin/velmo", "");
        EXPECT_FALSE(entry.IsOn());
        EXPECT_FALSE(entry.Set(true));
        EXPECT_EQ(FDir.Read(c.checked), c.bytes);
        EXPECT_EQ(NamesIn(FDir.File(c.folder)), before);
        EXPECT_TRUE(entry.Set(false));  // nothing of ours to remove
        EXPECT_EQ(FDir.Read(c.checked), c.bytes);
    }
}

// An autostart folder the user may not write: neither writing nor removing
// the entry gets through, and the old entry stays whole. Run by a user other
// than root, who may write anywhere.
TEST_F(AutostartTest, AnAutostartFolderTheUserMayNotWriteRefusesBothWays)
{
    constexpr uid_t kNobody = 65534;
    constexpr size_t kMemoryHeadroom = 256u << 20;
    MakeExecutable("bin/velmo");
    const std::string old = "[Desktop Entry]\nExec=velmo-launcher\nHidden=true\n";
    WriteEntryFile(old);
    if (geteuid() == 0) {
        for (const sfs::directory_entry &e : sfs::recursive_directory_iterator(FDir.Path()))
            ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(FDir.Path().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod(FDir.File("config/autostart").c_str(), 0555), 0);

    const autostart::Entry entry = EntryOf("bin/velmo", "");
    const auto answer = RunInChildProcess(
        [&] {
            if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
                return std::string("could not drop root");
            return std::string(entry.Set(true) ? "written" : "refused") + "|"
                + (entry.Set(false) ? "removed" : "refused");
        },
        kMemoryHeadroom);
    EXPECT_EQ(answer, "refused|refused");
    EXPECT_EQ(FDir.Read("config/autostart/velmo.desktop"), old);
    EXPECT_EQ(NamesIn(FDir.File("config/autostart")), std::vector<std::string>{"velmo.desktop"});
    ASSERT_EQ(chmod(FDir.File("config/autostart").c_str(), 0755), 0);
}

}  // namespace
