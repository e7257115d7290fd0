// SPDX-License-Identifier: GPL-3.0-or-later
// Several writes to one settings file in one replacement, and the clearing of
// temp files that killed writes left behind.

#include "platform/IniFile.h"

#include "tests/platform/IniWriteChecks.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace sfs = std::filesystem;

// The writes of an edit and of the program settings and more: keys present
// and missing, a name in another case, a new section, one key twice.
IniFile::Batch ManyWrites()
{
    IniFile::Batch batch;
    batch.WriteString("user", "host", "h")
        .WriteInteger("user", "port", 995)
        .WriteString("user", "user", "u")
        .WriteString("user", "password", "p w = 1")
        .WriteInteger("user", "time", -5)
        .WriteString("User", "LETTER", "a7")
        .WriteString("user", "namemail", "box")
        .WriteBool("interface", "taskbar", true)
        .WriteString("user", "host", "second")
        .WriteString("new", "k", "");
    return batch;
}

class IniBatchTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(IniBatchTest, ABatchLeavesTheBytesAndModeTheSingleWritesInOrderLeave)
{
    struct Case {
        const char *name;
        std::optional<std::string> start;  // none: no file
        bool privateFile = true;
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt},
        {"missing file, shared", std::nullopt, false},
        {"empty file", ""},
        {"empty file, shared", "", false},
        {"section missing", "[other]\r\nkey=value\r\n"},
        {"names in other case", "[USER]\r\n HOST = old \r\nPort=1\r\nLetter=a4\r\n"},
        {"comments and blank lines",
         "; top\r\n[user]\r\n; host=not me\r\nhost=old\r\n\r\n;end\r\n[next]\r\na=b\r\n"},
        {"no final line end", "[user]\r\nhost=old"},
        {"no final line end, other section", "[other]\r\nkey=value"},
        {"LF line ends", "[user]\nhost=old\nuser=x\n"},
        {"CR line ends", "[user]\rhost=old\ruser=x\r"},
        {"mixed line ends", "[user]\nhost=old\r\nuser=x\n"},
        {"section and key twice", "[user]\r\nhost=1\r\nhost=2\r\n[user]\r\nport=3\r\n"},
        {"keys before any section", "host=loose\r\n\r\n"},
    };
    const mode_t oldMask = umask(022);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string folder = std::to_string(i);
        sfs::create_directories(dir.File(folder + "/single"));
        sfs::create_directories(dir.File(folder + "/batch"));
        const std::string single = dir.File(folder + "/single/options.velmo");
        const std::string batch = dir.File(folder + "/batch/options.velmo");
        if (c.start) {
            dir.Write(folder + "/single/options.velmo", *c.start);
            dir.Write(folder + "/batch/options.velmo", *c.start);
        }

        const IniFile::Batch writes = ManyWrites();
        IniFile singleFile(single, c.privateFile);
        for (const IniFile::Batch::Entry &entry : writes.Entries())
            singleFile.WriteString(entry.section, entry.key, entry.value);
        IniFile(batch, c.privateFile).Write(writes);

        EXPECT_EQ(dir.Read(folder + "/batch/options.velmo"), dir.Read(folder + "/single/options.velmo"));
        EXPECT_EQ(ModeOf(batch), ModeOf(single));
        EXPECT_EQ(NamesIn(dir.File(folder + "/batch")), std::vector<std::string>{"options.velmo"});
    }
    umask(oldMask);
    EXPECT_EQ(ModeOf(dir.File("0/batch/options.velmo")), 0600u);
    EXPECT_EQ(ModeOf(dir.File("1/batch/options.velmo")), 0644u);

    // One case spelled out, so that the single writes are not merely
    // compared with themselves.
    EXPECT_EQ(dir.Read("5/batch/options.velmo"),
              "[USER]\r\nhost=second\r\nport=995\r\nLETTER=a7\r\nuser=u\r\npassword=p w = 1\r\ntime=-5\r\n"
              "namemail=box\r\n\r\n[interface]\r\ntaskbar=1\r\n\r\n[new]\r\nk=\r\n");
}

TEST_F(IniBatchTest, AnEmptyBatchChangesNothing)
{
    IniFile(dir.File("options.velmo")).Write(IniFile::Batch());
    IniFile(dir.File("missing/options.velmo")).Write(IniFile::Batch());
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{});
}

// A refusal of one write, wherever it stands, refuses all of them: the file
// keeps its bytes (or stays missing) and no temp file is left.
TEST_F(IniBatchTest, ARefusalAnywhereInTheBatchWritesNothing)
{
    struct Case {
        const char *name;
        IniFile::Batch batch;
    };
    const std::vector<Case> cases = {
        {"value with LF in the middle", IniFile::Batch()
                                            .WriteString("user", "host", "h")
                                            .WriteString("user", "user", "a\nb")
                                            .WriteString("user", "time", "5")},
        {"key with CR at the end",
         IniFile::Batch().WriteString("user", "host", "h").WriteString("user", "k\r", "v")},
        {"section with NUL first", IniFile::Batch()
                                       .WriteString(std::string("us\0er", 5), "host", "h")
                                       .WriteString("user", "host", "h")},
    };
    const std::string before = "[user]\r\nhost=old\r\nuser=u\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("options.velmo", before);
        const std::string path = dir.File("options.velmo");
        EXPECT_EQ(Refusal([&] { IniFile(path, true).Write(c.batch); }), "Не удалось записать файл " + path);
        EXPECT_EQ(dir.Read("options.velmo"), before);

        const std::string missing = dir.File("new.velmo");
        EXPECT_EQ(Refusal([&] { IniFile(missing, true).Write(c.batch); }), "Не удалось записать файл " + missing);
        EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
    }

    // A file the batch may not write at all: refused as a single write is.
    ASSERT_EQ(chmod(dir.File("options.velmo").c_str(), 0400), 0);
    EXPECT_EQ(Refusal([&] { IniFile(dir.File("options.velmo")).Write(ManyWrites()); }),
              "Не удалось записать файл " + dir.File("options.velmo"));
    EXPECT_EQ(dir.Read("options.velmo"), before);
    const std::string noFolder = dir.File("gone/options.velmo");
    EXPECT_EQ(Refusal([&] { IniFile(noFolder).Write(ManyWrites()); }), "Не удалось записать файл " + noFolder);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
}

// A process killed in the middle of writing its temp file (here by SIGXFSZ,
// whose default action ends it at the first byte over the file size limit)
// leaves the old file whole and its temp file beside it; clearing the
// left-overs takes the temp file away.
TEST_F(IniBatchTest, ATempFileAKilledWriteLeftIsClearedAway)
{
    const std::string before = "[user]\r\nhost=old\r\nletter=5\r\n";
    dir.Write("options.velmo", before);
    const std::string path = dir.File("options.velmo");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit size{};
        getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = before.size();
        setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
        IniFile(path, true).Write(IniFile::Batch()
                                      .WriteString("user", "host", "new")
                                      .WriteString("user", "letter", std::string(100, '7')));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    const std::vector<std::string> names = NamesIn(dir.Path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "options.velmo");
    EXPECT_EQ(names[1].rfind("options.velmo.tmp", 0), 0u) << names[1];
    EXPECT_EQ(dir.Read("options.velmo"), before);

    IniFile(path).RemoveLeftOverTempFiles();
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"options.velmo"});
    EXPECT_EQ(dir.Read("options.velmo"), before);
}

// Only the program's own temp names of that one file go: "<file name>.tmp"
// and exactly nine digits, a writable regular file in the file's own folder.
TEST_F(IniBatchTest, ClearingLeftOversTakesTheProgramsOwnTempNamesAndNothingElse)
{
    const std::vector<std::string> removed = {
        "options.velmo.tmp123456789",
        "options.velmo.tmp000000000",
    };
    const std::vector<std::string> kept = {
        "options.velmo",
        "options.velmo.tmp12345678",
        "options.velmo.tmp1234567890",
        "options.velmo.tmp12345678a",
        "options.velmo.tmp",
        "options.velmo.TMP123456789",
        "Options.velmo.tmp123456789",
        "options.velmo.tmp123456789.bak",
        "xoptions.velmo.tmp123456789",
        "globaloptions.velmo.tmp123456789",
        "options.velmo.tmp 23456789",
    };
    for (const std::string &name : removed)
        dir.Write(name, "x");
    for (const std::string &name : kept)
        dir.Write(name, "x");
    // Of the pattern, but not a writable regular file of the program's own.
    sfs::create_directory(dir.File("options.velmo.tmp111111111"));
    dir.Write("target", "t");
    sfs::create_symlink(dir.File("target"), dir.File("options.velmo.tmp222222222"));
    dir.Write("options.velmo.tmp333333333", "read-only");
    ASSERT_EQ(chmod(dir.File("options.velmo.tmp333333333").c_str(), 0400), 0);
    // In another folder.
    sfs::create_directory(dir.File("sub"));
    dir.Write("sub/options.velmo.tmp123456789", "x");

    IniFile(dir.File("options.velmo")).RemoveLeftOverTempFiles();

    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"options.velmo.tmp111111111", "options.velmo.tmp222222222",
                                     "options.velmo.tmp333333333", "sub", "target"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.Path()), expected);
    EXPECT_EQ(dir.Read("target"), "t");
    EXPECT_EQ(NamesIn(dir.File("sub")), std::vector<std::string>{"options.velmo.tmp123456789"});
    EXPECT_EQ(NamesIn(dir.File("options.velmo.tmp111111111")), std::vector<std::string>{});
}

}  // namespace
