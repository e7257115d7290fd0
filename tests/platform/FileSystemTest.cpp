// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystem.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Listing = std::vector<std::pair<std::string, uint32_t>>;

// Flattens FindEntries into name and attribute pairs so a whole listing compares in one EXPECT_EQ.
// folderLink defaults to following a folder path that is a link.
Listing ListEntries(const std::string &folder, uint32_t mask, fs::FolderLink folderLink = fs::FolderLink::kFollow)
{
    Listing result;
    for (const fs::FolderEntry &entry : fs::FindEntries(folder, mask, folderLink))
        result.emplace_back(entry.name, entry.attributes);
    return result;
}

class FileSystemTest : public ::testing::Test {
protected:
    TempDir dir;

    // ASSERT_EQ inside a void helper returns only from the helper on failure; the test body goes
    // on.
    void MakeFolder(const std::string &relative, mode_t mode = 0755) const
    {
        ASSERT_EQ(mkdir(dir.File(relative).c_str(), mode), 0) << relative;
    }
};

TEST_F(FileSystemTest, FindEntriesListsInByteOrderWithAttributeWords)
{
    dir.Write("b.txt", "b");
    MakeFolder("A");
    dir.Write("a", "a");
    ASSERT_EQ(chmod(dir.File("a").c_str(), 0444), 0);
    dir.Write(".hidden", "h");
    MakeFolder(".hdir");
    dir.Write("\xD0\xAF", "ya");  // "Я" in UTF-8 sorts after every ASCII name
    ASSERT_EQ(symlink("A", dir.File("link").c_str()), 0);
    ASSERT_EQ(symlink("missing", dir.File(".dangling").c_str()), 0);
    // z is made 0555, so it gets 0x11 where the writable folder A gets 0x10; the extra bit matches
    // the one that read-only a gets over b.txt.
    MakeFolder("z", 0555);
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);

    struct Case {
        uint32_t mask;
        Listing expected;
    };
    // Listings come in byte order, so dot names come first and the non-ASCII name comes last. An
    // entry shows only when each of its folder, hidden and system bits is in the mask. Mask 0
    // keeps just the files and the link. kHidden adds the dot files but not .hdir, which is also a
    // folder. Read-only, archive and link bits never hide an entry. The link to A carries its own
    // word, not A's.
    const std::vector<Case> cases = {
        {fs::attr::kAnyFile,
         {{".", 0x10}, {"..", 0x10}, {".dangling", 0x402}, {".hdir", 0x12}, {".hidden", 0x22}, {"A", 0x10},
          {"a", 0x21}, {"b.txt", 0x20}, {"fifo", 0x04}, {"link", 0x400}, {"z", 0x11}, {"\xD0\xAF", 0x20}}},
        {fs::attr::kDirectory,
         {{".", 0x10}, {"..", 0x10}, {"A", 0x10}, {"a", 0x21}, {"b.txt", 0x20}, {"link", 0x400}, {"z", 0x11},
          {"\xD0\xAF", 0x20}}},
        {fs::attr::kHidden,
         {{".dangling", 0x402}, {".hidden", 0x22}, {"a", 0x21}, {"b.txt", 0x20}, {"link", 0x400},
          {"\xD0\xAF", 0x20}}},
        {0, {{"a", 0x21}, {"b.txt", 0x20}, {"link", 0x400}, {"\xD0\xAF", 0x20}}},
        {fs::attr::kSystem | fs::attr::kReadOnly | fs::attr::kArchive,
         {{"a", 0x21}, {"b.txt", 0x20}, {"fifo", 0x04}, {"link", 0x400}, {"\xD0\xAF", 0x20}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ListEntries(dir.Path(), c.mask), c.expected) << "mask " << c.mask;
}

TEST_F(FileSystemTest, FindEntriesOfAMissingFolderListsNothing)
{
    // A missing path gives file-not-found, but a path that names a regular file gives
    // path-not-found.
    EXPECT_TRUE(fs::FindEntries(dir.File("missing"), fs::attr::kAnyFile).empty());
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);
    dir.Write("file", "x");
    EXPECT_TRUE(fs::FindEntries(dir.File("file"), fs::attr::kAnyFile).empty());
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kPathNotFound);
}

// A folder path that is itself a link: listed through the link, unless the
// caller refuses that; links below the folder are never followed either way.
TEST_F(FileSystemTest, FindEntriesEntersALinkedFolderOnlyWhenAllowed)
{
    MakeFolder("real");
    dir.Write("real/file", "x");
    ASSERT_EQ(symlink("real", dir.File("linked").c_str()), 0);
    const Listing content = {{".", 0x10}, {"..", 0x10}, {"file", 0x20}};

    EXPECT_EQ(ListEntries(dir.File("linked"), fs::attr::kAnyFile), content);
    EXPECT_EQ(ListEntries(dir.File("real"), fs::attr::kAnyFile), content);

    constexpr fs::FolderLink kRefuse = fs::FolderLink::kRefuse;
    EXPECT_EQ(ListEntries(dir.File("real"), fs::attr::kAnyFile, kRefuse), content);
    // When refused, a linked folder path fails with path-not-found, which tells it apart from a
    // missing path; that one still gives file-not-found.
    EXPECT_TRUE(ListEntries(dir.File("linked"), fs::attr::kAnyFile, kRefuse).empty());
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kPathNotFound);
    EXPECT_TRUE(ListEntries(dir.File("missing"), fs::attr::kAnyFile, kRefuse).empty());
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);
}

TEST_F(FileSystemTest, GetCurrentDirIsTheProcessDirectory)
{
    EXPECT_EQ(fs::GetCurrentDir(), std::filesystem::current_path().string());
}

TEST_F(FileSystemTest, FileExistsOnlyForRegularFilesNeverThroughALink)
{
    dir.Write("file", "x");
    MakeFolder("folder");
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("file", dir.File("to-file").c_str()), 0);
    ASSERT_EQ(symlink("folder", dir.File("to-folder").c_str()), 0);
    ASSERT_EQ(symlink("missing", dir.File("dangling").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.File("to-device").c_str()), 0);

    // Only the plain regular file counts. A fifo, a folder and every link give false, even a link
    // to a regular file or a device.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"file", true},     {"folder", false},    {"missing", false},  {"fifo", false},
        {"to-file", false}, {"to-folder", false}, {"dangling", false}, {"to-device", false},
    };
    for (const auto &[name, exists] : cases)
        EXPECT_EQ(fs::FileExists(dir.File(name)), exists) << name;
}

TEST_F(FileSystemTest, IsFolderAndSameFolderNeverGoThroughALink)
{
    dir.Write("file", "x");
    MakeFolder("folder");
    MakeFolder("other");
    ASSERT_EQ(symlink("folder", dir.File("to-folder").c_str()), 0);

    // folder/. resolves inside the real folder and so counts; the link to the same folder does
    // not.
    const std::vector<std::pair<std::string, bool>> folders = {
        {"folder", true}, {"folder/.", true}, {"file", false}, {"to-folder", false}, {"missing", false}};
    for (const auto &[name, isFolder] : folders)
        EXPECT_EQ(fs::IsFolder(dir.File(name)), isFolder) << name;

    EXPECT_TRUE(fs::SameFolder(dir.File("folder"), dir.File("folder/.")));
    EXPECT_FALSE(fs::SameFolder(dir.File("folder"), dir.File("other")));
    // The link is refused even though it leads to the same folder, and a missing path is never the
    // same as itself.
    EXPECT_FALSE(fs::SameFolder(dir.File("folder"), dir.File("to-folder")));
    EXPECT_FALSE(fs::SameFolder(dir.File("missing"), dir.File("missing")));
}

TEST_F(FileSystemTest, CreateDirectoryMakesOneFolder)
{
    EXPECT_TRUE(fs::CreateDirectory(dir.File("velmo")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("velmo")));

    EXPECT_FALSE(fs::CreateDirectory(dir.File("velmo")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kAlreadyExists);

    dir.Write("file", "x");
    EXPECT_FALSE(fs::CreateDirectory(dir.File("file")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kAlreadyExists);

    // No parent is made on the way: a missing middle folder fails with path-not-found and leaves
    // nothing behind.
    EXPECT_FALSE(fs::CreateDirectory(dir.File("no/such")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kPathNotFound);
    EXPECT_FALSE(std::filesystem::exists(dir.File("no")));

    // A 300-byte single name is over the 255-byte limit common Linux file systems set for one
    // component, so the call gives filename-too-long.
    EXPECT_FALSE(fs::CreateDirectory(dir.File(std::string(300, 'n'))));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFilenameTooLong);
}

// The folders hold passwords: for the owner alone, whatever the umask lets by.
TEST_F(FileSystemTest, CreateDirectoryMakesAFolderForItsOwnerAlone)
{
    // umask(0) lets every mode bit through, so a 0700 result shows that CreateDirectory itself
    // asks for owner-only bits. The old mask is restored before any assertion that could end the
    // test early.
    const mode_t oldMask = umask(0);
    const bool made = fs::CreateDirectory(dir.File("velmo"));
    umask(oldMask);
    ASSERT_TRUE(made);
    struct stat st {};
    ASSERT_EQ(stat(dir.File("velmo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(FileSystemTest, MoveFileMovesFilesAndFoldersWithTheirContent)
{
    dir.Write("a.txt", "a");
    EXPECT_TRUE(fs::MoveFile(dir.File("a.txt"), dir.File("b.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.txt")));
    EXPECT_EQ(dir.Read("b.txt"), "a");

    MakeFolder("old");
    dir.Write("old/options.velmo", "[user]\r\n");
    // A folder moves in one call with its content, and file bytes keep their CRLF line ends
    // unchanged.
    EXPECT_TRUE(fs::MoveFile(dir.File("old"), dir.File("new")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("old")));
    EXPECT_EQ(dir.Read("new/options.velmo"), "[user]\r\n");
}

TEST_F(FileSystemTest, MoveFileNeverOverwrites)
{
    dir.Write("from.txt", "from");
    dir.Write("to.txt", "to");
    MakeFolder("from");
    dir.Write("from/f", "f");
    MakeFolder("empty");
    MakeFolder("full");
    dir.Write("full/g", "g");

    // Every destination already exists, the empty folder included, and each move must fail with
    // already-exists. The reads after the loop show that no source or destination was touched.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"from.txt", "to.txt"}, {"from", "empty"}, {"from", "full"}, {"from.txt", "empty"}, {"from", "to.txt"},
    };
    for (const auto &[from, to] : cases) {
        EXPECT_FALSE(fs::MoveFile(dir.File(from), dir.File(to))) << from << " -> " << to;
        EXPECT_EQ(fs::GetLastError(), fs::winerr::kAlreadyExists) << from << " -> " << to;
    }
    EXPECT_EQ(dir.Read("from.txt"), "from");
    EXPECT_EQ(dir.Read("to.txt"), "to");
    EXPECT_EQ(dir.Read("from/f"), "f");
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("empty")));
    EXPECT_EQ(dir.Read("full/g"), "g");
}

TEST_F(FileSystemTest, MoveFileTellsAMissingSourceFromAMissingDestinationFolder)
{
    EXPECT_FALSE(fs::MoveFile(dir.File("missing"), dir.File("x")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);

    dir.Write("a.txt", "a");
    EXPECT_FALSE(fs::MoveFile(dir.File("a.txt"), dir.File("no/a.txt")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kPathNotFound);
    EXPECT_EQ(dir.Read("a.txt"), "a");

    MakeFolder("box");
    // Moving a folder into itself gives invalid-parameter, even though the parent of box/inner
    // exists.
    EXPECT_FALSE(fs::MoveFile(dir.File("box"), dir.File("box/inner")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kInvalidParameter);
}

TEST_F(FileSystemTest, DeleteFileRefusesReadOnlyFilesAndFolders)
{
    dir.Write("file", "x");
    EXPECT_TRUE(fs::DeleteFile(dir.File("file")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("file")));

    dir.Write("readonly", "keep");
    ASSERT_EQ(chmod(dir.File("readonly").c_str(), 0444), 0);
    // Read-only mode alone makes DeleteFile refuse with access-denied, even though the folder
    // holding the file is writable.
    EXPECT_FALSE(fs::DeleteFile(dir.File("readonly")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kAccessDenied);
    EXPECT_EQ(dir.Read("readonly"), "keep");

    MakeFolder("folder");
    // DeleteFile refuses a folder with access-denied rather than removing it; folders go through
    // RemoveDir.
    EXPECT_FALSE(fs::DeleteFile(dir.File("folder")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kAccessDenied);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));

    EXPECT_FALSE(fs::DeleteFile(dir.File("missing")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);

    // A link goes by itself; what it points to stays, read-only or not.
    ASSERT_EQ(symlink("readonly", dir.File("link").c_str()), 0);
    EXPECT_TRUE(fs::DeleteFile(dir.File("link")));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("link")));
    EXPECT_EQ(dir.Read("readonly"), "keep");
}

TEST_F(FileSystemTest, RemoveDirRemovesOnlyAnEmptyFolder)
{
    MakeFolder("empty");
    EXPECT_TRUE(fs::RemoveDir(dir.File("empty")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("empty")));

    MakeFolder("full");
    dir.Write("full/.hidden", "h");
    // A folder holding only a dot file still counts as not empty.
    EXPECT_FALSE(fs::RemoveDir(dir.File("full")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kDirNotEmpty);
    EXPECT_EQ(dir.Read("full/.hidden"), "h");

    EXPECT_FALSE(fs::RemoveDir(dir.File("missing")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);

    dir.Write("file", "x");
    // A regular file handed to RemoveDir gives path-not-found and stays in place.
    EXPECT_FALSE(fs::RemoveDir(dir.File("file")));
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kPathNotFound);
    EXPECT_EQ(dir.Read("file"), "x");
}

TEST(FileSystemErrors, ErrnoMapsToWindowsNumbers)
{
    // Several errnos collapse onto one number, for example EACCES, EPERM and EISDIR all give 5,
    // and ENOSPC and EDQUOT both give 112. 0 maps to 0.
    const std::vector<std::pair<int, uint32_t>> cases = {
        {0, 0},          {ENOENT, 2},    {ENOTDIR, 3},    {EMFILE, 4},     {EACCES, 5},   {EPERM, 5},
        {EISDIR, 5},     {ENOMEM, 8},    {EXDEV, 17},     {EROFS, 19},     {EBUSY, 32},   {ETXTBSY, 32},
        {EINVAL, 87},    {ENOSPC, 112},  {EDQUOT, 112},   {ENOTEMPTY, 145}, {EEXIST, 183}, {ENAMETOOLONG, 206},
        {EFBIG, 223},    {EIO, 1117},    {ELOOP, 1921},   {EPROTO, 31},
    };
    for (const auto &[err, winError] : cases)
        EXPECT_EQ(fs::WinErrorFromErrno(err), winError) << "errno " << err;
}

TEST_F(FileSystemTest, LastErrorBelongsToTheCallingThread)
{
    MakeFolder("exists");
    EXPECT_FALSE(fs::RemoveDir(dir.File("missing")));
    ASSERT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);

    // The other thread stores otherThreadError before join returns, so reading it after join needs
    // no lock.
    uint32_t otherThreadError = 0;
    std::thread other([&] {
        fs::CreateDirectory(dir.File("exists"));
        otherThreadError = fs::GetLastError();
    });
    other.join();
    EXPECT_EQ(otherThreadError, fs::winerr::kAlreadyExists);
    // The other thread's already-exists did not overwrite this thread's file-not-found.
    EXPECT_EQ(fs::GetLastError(), fs::winerr::kFileNotFound);
}

}  // namespace
