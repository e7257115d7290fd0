// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailboxFolders.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace stdfs = std::filesystem;

// Everything below a folder, links not followed: relative path -> "dir",
// "link -> <target>", or "file <mode> <bytes>".
using Tree = std::map<std::string, std::string>;

// Walks root with the default recursive iterator, which does not descend into links to folders. A
// link is recorded by its target text, and what it leads to never enters the map. Names are
// relative to root, so two folders with the same contents compare equal under different roots.
// Throws if root is missing.
Tree TreeOf(const std::string &root)
{
    Tree tree;
    for (const stdfs::directory_entry &entry : stdfs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        // symlink_status, not status, so a link to a folder is classed as a link before the
        // directory test can see a folder.
        const stdfs::file_status status = entry.symlink_status();
        if (stdfs::is_symlink(status)) {
            tree[name] = "link -> " + stdfs::read_symlink(entry.path()).string();
        } else if (stdfs::is_directory(status)) {
            tree[name] = "dir";
        } else {
            struct stat st {};
            // EXPECT rather than ASSERT, so a failed lstat is reported and the walk still goes on.
            EXPECT_EQ(lstat(entry.path().c_str(), &st), 0) << name;
            std::string bytes;
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
            // The mode keeps the permission and special bits, written in decimal: a 0444 file
            // holding r becomes "file 292 r", and a 0644 one becomes "file 420 r".
            tree[name] = "file " + std::to_string(st.st_mode & 07777) + " " + bytes;
        }
    }
    return tree;
}

bool Exists(const std::string &path)
{
    // symlink_status, so a link counts as present by itself, even when what it leads to is gone.
    return stdfs::exists(stdfs::symlink_status(path));
}

// Removes a tree that a test left with read-only folders in it.
void RemoveTree(const std::string &root)
{
    // Owner write is added to each real folder so remove_all may unlink what is in it. Links are
    // skipped because permissions follows them and would change the outside folder they lead to.
    for (const stdfs::directory_entry &entry : stdfs::recursive_directory_iterator(root)) {
        if (entry.is_directory() && !entry.is_symlink())
            stdfs::permissions(entry.path(), stdfs::perms::owner_write, stdfs::perm_options::add);
    }
    stdfs::remove_all(root);
}

// Reports arrive in Cp1251, so expected messages are encoded the same way before the bytes are
// compared.
const std::string kDeleted = codepage::Cp1251("Удален");

std::string NotDeleted(uint32_t winError)
{
    return codepage::Cp1251("Не удален ") + std::to_string(winError);
}

// A settings folder with mailbox folders in it, and a folder beside it that
// links inside the mailbox folders point at: nothing there may ever change.
class MailboxFoldersTest : public ::testing::Test {
protected:
    TempDir dir;

    // The snapshot of outside is taken once, after its files are written. Every test that points
    // links into it compares against this snapshot at the end.
    void SetUp() override
    {
        MakeFolder("velmo");
        MakeFolder("outside");
        dir.Write("outside/options.velmo", "[user]\r\nnamemail=outside\r\n");
        MakeFolder("outside/sub");
        dir.Write("outside/sub/letter", "keep");
        outsideBefore = TreeOf(dir.File("outside"));
    }

    void MakeFolder(const std::string &relative, mode_t mode = 0755) const
    {
        // mkdir's mode is cut by the umask, so the exact mode is set afterwards with chmod. An
        // ASSERT here ends only this helper; the test goes on with the failure recorded.
        ASSERT_EQ(mkdir(dir.File(relative).c_str(), 0700), 0) << relative;
        ASSERT_EQ(chmod(dir.File(relative).c_str(), mode), 0) << relative;
    }

    void WriteReadOnly(const std::string &relative, const std::string &bytes) const
    {
        dir.Write(relative, bytes);
        ASSERT_EQ(chmod(dir.File(relative).c_str(), 0444), 0) << relative;
    }

    // A link at relative to a path below the temp folder, as an absolute path.
    void Link(const std::string &target, const std::string &relative) const
    {
        // The target is absolute, so a link keeps leading to the same place after it is moved, and
        // TreeOf shows the full path.
        ASSERT_EQ(symlink(dir.File(target).c_str(), dir.File(relative).c_str()), 0) << relative;
    }

    // A mailbox folder holding its options file.
    void MakeMailbox(const std::string &name) const
    {
        MakeFolder("velmo/" + name);
        dir.Write("velmo/" + name + "/options.velmo", "[user]\r\nnamemail=" + name + "\r\n");
    }

    std::string Mailbox(const std::string &name) const { return dir.File("velmo/" + name); }

    std::vector<std::string> Delete(const std::string &name) const
    {
        std::vector<std::string> reports;
        ::DeleteFolder(Mailbox(name) + "/*", [&](const std::string &message) { reports.push_back(message); });
        return reports;
    }

    // Compares the names, kinds, link targets, modes and bytes of the whole outside tree.
    void ExpectOutsideUntouched() const { EXPECT_EQ(TreeOf(dir.File("outside")), outsideBefore); }

    Tree outsideBefore;
};

TEST_F(MailboxFoldersTest, MoveTakesAFolderHoldingOnlyItsOptionsFile)
{
    MakeMailbox("box");
    // The snapshot is relative, so it can be compared directly with the tree under the new name.
    const Tree before = TreeOf(Mailbox("box"));

    EXPECT_TRUE(::MoveFolder(Mailbox("box"), Mailbox("renamed")));
    EXPECT_EQ(TreeOf(Mailbox("renamed")), before);
    EXPECT_FALSE(Exists(Mailbox("box")));
}

TEST_F(MailboxFoldersTest, MoveToADestinationThatExistsChangesNothing)
{
    struct Case {
        const char *what;
        std::function<void()> makeDestination;
    };
    const std::vector<Case> cases = {
        {"another mailbox's folder", [&] { MakeMailbox("taken"); }},
        {"an empty folder", [&] { MakeFolder("velmo/taken"); }},
        {"a file", [&] { dir.Write("velmo/taken", "x"); }},
        {"a link to a folder outside", [&] { Link("outside", "velmo/taken"); }},
    };
    // Each case builds box afresh and removes both names afterwards. remove_all takes away a link
    // itself, not the outside folder behind it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeMailbox("box");
        dir.Write("velmo/box/.hidden", "h");
        c.makeDestination();
        // The whole settings folder is snapshotted, so both the source and whatever stood at the
        // destination must stay exactly as they were.
        const Tree before = TreeOf(dir.File("velmo"));

        EXPECT_FALSE(::MoveFolder(Mailbox("box"), Mailbox("taken")));
        EXPECT_EQ(TreeOf(dir.File("velmo")), before);
        ExpectOutsideUntouched();
        stdfs::remove_all(dir.File("velmo/box"));
        stdfs::remove_all(dir.File("velmo/taken"));
    }
}

TEST_F(MailboxFoldersTest, MoveRecreatesAnEmptySubFolderAndRemovesTheSource)
{
    MakeMailbox("box");
    MakeFolder("velmo/box/empty");
    const Tree before = TreeOf(Mailbox("box"));
    // Proves the snapshot holds the empty folder, so equality after the move means it was
    // recreated.
    ASSERT_EQ(before.count("empty"), 1u);

    EXPECT_TRUE(::MoveFolder(Mailbox("box"), Mailbox("renamed")));
    EXPECT_EQ(TreeOf(Mailbox("renamed")), before);
    EXPECT_FALSE(Exists(Mailbox("box")));
}

// Hidden and read-only entries move like any other; a folder with a bit beyond
// the directory bit moves whole, by one move; plain folders are walked.
TEST_F(MailboxFoldersTest, MoveTakesEveryEntryOfTheTree)
{
    MakeMailbox("box");
    dir.Write("velmo/box/.hidden", "h");
    WriteReadOnly("velmo/box/readonly", "r");
    MakeFolder("velmo/box/.hdir", 0700);
    dir.Write("velmo/box/.hdir/inner", "i");
    MakeFolder("velmo/box/sub");
    MakeFolder("velmo/box/sub/deeper");
    dir.Write("velmo/box/sub/deeper/file", "f");
    WriteReadOnly("velmo/box/sub/deeper/.both", "b");
    // Modes are in the snapshot, so the read-only files and the 0700 folder must keep theirs
    // through the move.
    const Tree before = TreeOf(Mailbox("box"));

    EXPECT_TRUE(::MoveFolder(Mailbox("box"), Mailbox("renamed")));
    EXPECT_EQ(TreeOf(Mailbox("renamed")), before);
    EXPECT_FALSE(Exists(Mailbox("box")));
}

TEST_F(MailboxFoldersTest, MoveOfAMissingSourceCreatesTheDestinationAndFails)
{
    EXPECT_FALSE(::MoveFolder(Mailbox("missing"), Mailbox("renamed")));
    // The move fails with file not found yet still leaves an empty folder at the destination.
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);
    EXPECT_TRUE(stdfs::is_directory(Mailbox("renamed")));
    EXPECT_TRUE(stdfs::is_empty(Mailbox("renamed")));
}

TEST_F(MailboxFoldersTest, MoveTakesLinksAsLinksAndNeverWhatTheyLeadTo)
{
    MakeMailbox("box");
    Link("outside", "velmo/box/to-folder");
    Link("outside/options.velmo", "velmo/box/to-file");
    Link("outside", "velmo/box/.hidden-link");
    MakeFolder("velmo/box/sub");
    Link("outside/sub", "velmo/box/sub/deep-link");
    const Tree before = TreeOf(Mailbox("box"));

    EXPECT_TRUE(::MoveFolder(Mailbox("box"), Mailbox("renamed")));
    EXPECT_EQ(TreeOf(Mailbox("renamed")), before);
    EXPECT_TRUE(stdfs::is_symlink(Mailbox("renamed/to-folder")));
    EXPECT_FALSE(Exists(Mailbox("box")));
    ExpectOutsideUntouched();
}

// A mailbox folder that is itself a link to a folder outside is not entered:
// nothing is taken out of the folder it leads to.
TEST_F(MailboxFoldersTest, MoveDoesNotEnterASourceThatIsALink)
{
    Link("outside", "velmo/box");

    EXPECT_FALSE(::MoveFolder(Mailbox("box"), Mailbox("renamed")));
    EXPECT_TRUE(stdfs::is_symlink(Mailbox("box")));
    // is_empty throws on a missing path, so this also requires the destination to have been
    // created.
    EXPECT_TRUE(stdfs::is_empty(Mailbox("renamed")));
    ExpectOutsideUntouched();
}

TEST_F(MailboxFoldersTest, DeleteOfAFolderHoldingOnlyItsOptionsFileReportsOnce)
{
    MakeMailbox("box");
    // One report for the one folder; deleting the options file gives no report of its own.
    EXPECT_EQ(Delete("box"), std::vector<std::string>{kDeleted});
    EXPECT_FALSE(Exists(Mailbox("box")));
}

TEST_F(MailboxFoldersTest, DeleteReportsEachFolderDeepestFirst)
{
    MakeMailbox("box");
    MakeFolder("velmo/box/sub");
    dir.Write("velmo/box/sub/file", "f");

    // Each report with what stood at that moment: the sub-folder's comes first.
    struct Report {
        std::string message;
        bool subThere;
        bool boxThere;
        bool operator==(const Report &) const = default;
    };
    std::vector<Report> reports;
    ::DeleteFolder(Mailbox("box") + "/*", [&](const std::string &message) {
        // Each callback records whether sub and box exist at that moment, which shows the order of
        // removal.
        reports.push_back({message, Exists(Mailbox("box/sub")), Exists(Mailbox("box"))});
    });
    // Sub is reported after it is gone while box still stands, and box is reported once it is gone
    // too.
    EXPECT_EQ(reports, (std::vector<Report>{{kDeleted, false, true}, {kDeleted, false, false}}));
}

// What the delete does not list or cannot delete stays, and so does every
// folder that holds it; everything else goes.
TEST_F(MailboxFoldersTest, DeleteLeavesWhatItCannotDeleteAndReportsTheFolders)
{
    const std::string notEmpty = NotDeleted(fs::winerr::kDirNotEmpty);
    struct Case {
        const char *what;
        std::function<void()> fill;  // adds to a mailbox folder holding its options file
        std::vector<std::string> reports;
        std::vector<std::string> left;  // what stays in the mailbox folder
    };
    // The options file is deleted in every case. Hidden entries, read-only files and the read-only
    // folder are not, and each folder still holding something gets its own not-empty report.
    const std::vector<Case> cases = {
        {"a hidden file", [&] { dir.Write("velmo/box/.hidden", "h"); }, {notEmpty}, {".hidden"}},
        {"a read-only file", [&] { WriteReadOnly("velmo/box/readonly", "r"); }, {notEmpty}, {"readonly"}},
        {"a read-only file in a sub-folder",
         [&] {
             MakeFolder("velmo/box/sub");
             dir.Write("velmo/box/sub/file", "f");
             // Only the read-only file stays: the plain file beside it goes, and both sub and box
             // report not empty.
             WriteReadOnly("velmo/box/sub/readonly", "r");
         },
         {notEmpty, notEmpty},
         {"sub", "sub/readonly"}},
        {"a read-only sub-folder, handled as a file",
         [&] {
             MakeFolder("velmo/box/locked");
             dir.Write("velmo/box/locked/file", "f");
             // 0555 lets the folder be listed but nothing in it be removed. The delete leaves it
             // whole and reports only box.
             ASSERT_EQ(chmod(dir.File("velmo/box/locked").c_str(), 0555), 0);
         },
         {notEmpty},
         {"locked", "locked/file"}},
        {"a hidden sub-folder",
         [&] {
             MakeFolder("velmo/box/.hdir");
             dir.Write("velmo/box/.hdir/file", "f");
         },
         {notEmpty},
         {".hdir", ".hdir/file"}},
        {"a hidden link", [&] { Link("outside", "velmo/box/.link"); }, {notEmpty}, {".link"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeMailbox("box");
        c.fill();

        EXPECT_EQ(Delete("box"), c.reports);
        std::vector<std::string> left;
        // The map is sorted by name, so left comes out ordered and "sub" precedes "sub/readonly".
        for (const auto &[name, kind] : TreeOf(Mailbox("box")))
            left.push_back(name);
        EXPECT_EQ(left, c.left);
        ExpectOutsideUntouched();
        // RemoveTree is used because the locked case leaves a folder whose file plain remove_all
        // could not unlink.
        RemoveTree(Mailbox("box"));
    }
}

TEST_F(MailboxFoldersTest, DeleteOfAMissingFolderReportsTheSystemCode)
{
    EXPECT_EQ(Delete("missing"), std::vector<std::string>{NotDeleted(fs::winerr::kFileNotFound)});
}

TEST_F(MailboxFoldersTest, DeleteRemovesLinksAndNeverWhatTheyLeadTo)
{
    MakeMailbox("box");
    Link("outside", "velmo/box/to-folder");
    Link("outside/options.velmo", "velmo/box/to-file");
    MakeFolder("velmo/box/sub");
    Link("outside/sub", "velmo/box/sub/deep-link");

    // Two reports, one per folder; the three links are removed as entries and add no reports.
    EXPECT_EQ(Delete("box"), (std::vector<std::string>{kDeleted, kDeleted}));
    EXPECT_FALSE(Exists(Mailbox("box")));
    ExpectOutsideUntouched();
}

// A mailbox folder that is itself a link to a folder outside is not entered:
// nothing in the folder it leads to is deleted, and the link stays.
TEST_F(MailboxFoldersTest, DeleteDoesNotEnterAFolderThatIsALink)
{
    Link("outside", "velmo/box");

    // Entering through the link is refused with path not found, and the link itself is left in
    // place.
    EXPECT_EQ(Delete("box"), std::vector<std::string>{NotDeleted(fs::winerr::kPathNotFound)});
    EXPECT_TRUE(stdfs::is_symlink(Mailbox("box")));
    ExpectOutsideUntouched();
}

}  // namespace
