// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceGuard.h"

#include "tests/platform/ChildProcessRun.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = InstanceGuard::Outcome;

constexpr size_t kChildHeadroom = 64 << 20;

// Whether a separate process can take the guard right now.
bool ChildAcquires(const std::string &name)
{
    const pid_t pid = fork();
    if (pid == 0) {
        InstanceGuard guard(name);
        _exit(guard.Acquire() == Outcome::kAcquired ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status) == 1;
}

// What a guard's Acquire gave, and the reason of a refusal.
struct Result {
    Outcome outcome;
    std::string problem;
};

// Acquire in a process of its own, which first turns into `uid` when one is
// given; nullopt when the child gives no answer within the bound (a lock
// file that blocks its opener, say) or cannot change its user.
std::optional<Result> AcquireInChild(const std::string &name, std::optional<uid_t> uid = std::nullopt)
{
    const std::optional<std::string> answer = RunInChildProcess(
        [&] {
            if (uid && (setgroups(0, nullptr) != 0 || setgid(*uid) != 0 || setuid(*uid) != 0))
                throw std::runtime_error("cannot change the user");
            InstanceGuard guard(name);
            const Outcome outcome = guard.Acquire();
            return std::to_string(static_cast<int>(outcome)) + guard.Problem();
        },
        kChildHeadroom);
    if (!answer || answer->empty())
        return std::nullopt;
    return Result{static_cast<Outcome>((*answer)[0] - '0'), answer->substr(1)};
}

// Another user than root, for the tests of files and folders of someone
// else; nullopt when the test does not run as root, or there is no such user.
std::optional<uid_t> OtherUser()
{
    const passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody || nobody->pw_uid == 0)
        return std::nullopt;
    return nobody->pw_uid;
}

void MakeFolder(const std::string &path, mode_t mode)
{
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;  // past the umask
}

struct stat LinkStatus(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

class InstanceGuardTest : public ::testing::Test {
protected:
    // The folder the guard makes in the temp folder, and its files there.
    std::string OwnFolder() const { return tempDir.File("velmo-" + std::to_string(geteuid())); }
    std::string OwnFile(const std::string &name) const { return OwnFolder() + "/" + name; }

    TempDir runtimeDir;
    TempDir tempDir;
    ScopedEnv runtime{"XDG_RUNTIME_DIR", runtimeDir.Path()};
    ScopedEnv temp{"TMPDIR", tempDir.Path()};
};

// The session's runtime folder when it is the user's alone; otherwise a
// folder of the user's own in the temp folder, which the guard makes.
TEST_F(InstanceGuardTest, TheLockLivesInTheRuntimeFolderElseInAFolderOfTheUserInTheTempFolder)
{
    EXPECT_EQ(InstanceGuard::LockPath("MYPROGRAM_CHECKEXIST"), runtimeDir.Path() + "/MYPROGRAM_CHECKEXIST.lock");
    EXPECT_EQ(InstanceGuard::SocketPath("MYPROGRAM_CHECKEXIST"), runtimeDir.Path() + "/MYPROGRAM_CHECKEXIST.sock");

    MakeFolder(runtimeDir.File("group-writable"), 0770);
    MakeFolder(runtimeDir.File("readable-by-all"), 0755);
    MakeFolder(runtimeDir.File("enterable-by-others"), 0701);
    runtimeDir.Write("a-file", "");
    struct Case {
        const char *name;
        std::optional<std::string> runtime;
    };
    std::vector<Case> cases = {
        {"unset", std::nullopt},
        {"empty", std::string()},
        {"missing", runtimeDir.File("missing")},
        {"relative", std::string("relative/dir")},
        {"group-writable", runtimeDir.File("group-writable")},
        {"readable by all", runtimeDir.File("readable-by-all")},
        {"others may enter", runtimeDir.File("enterable-by-others")},
        {"a file", runtimeDir.File("a-file")},
    };
    if (const std::optional<uid_t> other = OtherUser()) {
        MakeFolder(runtimeDir.File("of-another-user"), 0700);
        ASSERT_EQ(chown(runtimeDir.File("of-another-user").c_str(), *other, *other), 0);
        cases.push_back({"of another user", runtimeDir.File("of-another-user")});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv changed("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(InstanceGuard::LockPath("MYPROGRAM_CHECKEXIST"), OwnFile("MYPROGRAM_CHECKEXIST.lock"));
        EXPECT_EQ(InstanceGuard::SocketPath("MYPROGRAM_CHECKEXIST"), OwnFile("MYPROGRAM_CHECKEXIST.sock"));
        InstanceGuard guard("VELMO_TEST");
        EXPECT_EQ(guard.Acquire(), Outcome::kAcquired) << guard.Problem();
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(OwnFile("VELMO_TEST.lock"))));
    }
    // Nothing was put into the folders passed over.
    for (const char *folder : {"group-writable", "readable-by-all", "enterable-by-others"})
        EXPECT_TRUE(std::filesystem::is_empty(runtimeDir.File(folder))) << folder;
}

// The folder in the temp folder is made for the user alone, whatever the
// umask leaves of its mode, and is taken as it is when it is already so.
TEST_F(InstanceGuardTest, TheFolderInTheTempFolderIsMadeForTheUserAlone)
{
    const ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
    for (const mode_t mask : {mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        std::filesystem::remove_all(OwnFolder());
        const mode_t old = umask(mask);
        InstanceGuard guard("VELMO_TEST");
        const Outcome outcome = guard.Acquire();
        umask(old);
        EXPECT_EQ(outcome, Outcome::kAcquired) << guard.Problem();
        const struct stat st = LinkStatus(OwnFolder());
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }

    // Already there: used, and another guard of the name sees it taken.
    InstanceGuard first("VELMO_TEST");
    ASSERT_EQ(first.Acquire(), Outcome::kAcquired) << first.Problem();
    InstanceGuard second("VELMO_TEST");
    EXPECT_EQ(second.Acquire(), Outcome::kTaken);
    EXPECT_EQ(second.Problem(), "");
}

// Whatever another user may have put at the folder's name in the shared
// temp folder is refused with the reason, and left as it was: the start
// neither follows it nor takes it for a running copy.
TEST_F(InstanceGuardTest, ANameInTheTempFolderThatIsNotAFolderOfTheUserAloneIsRefused)
{
    const ScopedEnv unset("XDG_RUNTIME_DIR", std::nullopt);
    const std::string elsewhere = tempDir.File("elsewhere");
    struct Case {
        const char *name;
        std::function<void()> make;
        std::string reason;  // a part of the problem's text
    };
    std::vector<Case> cases = {
        {"a file", [&] { tempDir.Write("velmo-" + std::to_string(geteuid()), "x"); }, "— не папка"},
        {"a link to a folder of the user's own",
         [&] {
             MakeFolder(elsewhere, 0700);
             std::filesystem::create_directory_symlink(elsewhere, OwnFolder());
         },
         "— символическая ссылка, а не папка"},
        {"a link to nothing", [&] { std::filesystem::create_symlink(elsewhere, OwnFolder()); },
         "— символическая ссылка, а не папка"},
        {"a folder others may read", [&] { MakeFolder(OwnFolder(), 0755); }, "права 755, а должны быть 700"},
        {"a folder the group may write", [&] { MakeFolder(OwnFolder(), 0770); }, "права 770, а должны быть 700"},
    };
    if (const std::optional<uid_t> other = OtherUser()) {
        cases.push_back({"a folder of another user",
                         [this, uid = *other] {
                             MakeFolder(OwnFolder(), 0700);
                             ASSERT_EQ(chown(OwnFolder().c_str(), uid, uid), 0);
                         },
                         "принадлежит другому пользователю"});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(OwnFolder());
        std::filesystem::remove_all(elsewhere);
        c.make();
        const struct stat before = LinkStatus(OwnFolder());

        InstanceGuard guard("VELMO_TEST");
        EXPECT_EQ(guard.Acquire(), Outcome::kRefused);
        EXPECT_FALSE(guard.Held());
        EXPECT_NE(guard.Problem().find("«" + OwnFolder() + "»"), std::string::npos) << guard.Problem();
        EXPECT_NE(guard.Problem().find(c.reason), std::string::npos) << guard.Problem();

        const struct stat after = LinkStatus(OwnFolder());
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_FALSE(std::filesystem::exists(elsewhere + "/VELMO_TEST.lock"));
        if (S_ISDIR(after.st_mode)) {
            EXPECT_TRUE(std::filesystem::is_empty(OwnFolder()));
        }
    }
}

TEST_F(InstanceGuardTest, SecondGuardOfTheSameNameIsRefusedUntilTheFirstGoes)
{
    auto first = std::make_unique<InstanceGuard>("VELMO_TEST");
    ASSERT_EQ(first->Acquire(), Outcome::kAcquired);
    EXPECT_EQ(first->Acquire(), Outcome::kAcquired);  // still held by this object

    InstanceGuard second("VELMO_TEST");
    EXPECT_EQ(second.Acquire(), Outcome::kTaken);
    InstanceGuard otherName("VELMO_TEST_OTHER");
    EXPECT_EQ(otherName.Acquire(), Outcome::kAcquired);

    first.reset();
    EXPECT_EQ(second.Acquire(), Outcome::kAcquired);

    struct stat st {};
    ASSERT_EQ(stat(InstanceGuard::LockPath("VELMO_TEST").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstanceGuardTest, AnotherProcessSeesTheGuardTaken)
{
    EXPECT_TRUE(ChildAcquires("VELMO_TEST"));  // free: the child takes it and drops it by ending
    {
        InstanceGuard guard("VELMO_TEST");
        ASSERT_EQ(guard.Acquire(), Outcome::kAcquired);
        EXPECT_FALSE(ChildAcquires("VELMO_TEST"));
    }
    EXPECT_TRUE(ChildAcquires("VELMO_TEST"));
}

TEST_F(InstanceGuardTest, LockIsNotPassedOnToStartedPrograms)
{
    InstanceGuard guard("VELMO_TEST");
    ASSERT_EQ(guard.Acquire(), Outcome::kAcquired);
    const std::string path = InstanceGuard::LockPath("VELMO_TEST");
    int found = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec).string() != path)
            continue;
        ++found;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    EXPECT_EQ(found, 1);
}

// Only a regular file of the user is a lock: a link at its name is not
// followed, and neither a folder nor a FIFO (whose opening would block) is
// taken; each is refused with the reason, not taken for a running copy.
TEST_F(InstanceGuardTest, ALockFileThatIsNotARegularFileOfTheUserIsRefused)
{
    const std::string path = InstanceGuard::LockPath("VELMO_TEST");
    const std::string elsewhere = tempDir.File("elsewhere");
    struct Case {
        const char *name;
        std::function<void()> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a link to nothing", [&] { std::filesystem::create_symlink(elsewhere, path); }, "символическая ссылка"},
        {"a link to a file of the user",
         [&] {
             tempDir.Write("elsewhere", "");
             std::filesystem::create_symlink(elsewhere, path);
         },
         "символическая ссылка"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "это папка"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "— не обычный файл"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        std::filesystem::remove_all(elsewhere);
        c.make();
        const bool elsewhereWas = std::filesystem::exists(elsewhere);
        const std::optional<Result> result = AcquireInChild("VELMO_TEST");
        ASSERT_TRUE(result.has_value()) << "no answer";
        EXPECT_EQ(result->outcome, Outcome::kRefused);
        EXPECT_NE(result->problem.find("«" + path + "»"), std::string::npos) << result->problem;
        EXPECT_NE(result->problem.find(c.reason), std::string::npos) << result->problem;
        EXPECT_EQ(std::filesystem::exists(elsewhere), elsewhereWas);
        EXPECT_TRUE(std::filesystem::is_symlink(path) || !std::filesystem::is_regular_file(path));
    }
}

// A lock file that a run as root left in the user's runtime folder, be it
// closed to the user or readable, is refused with the reason.
TEST_F(InstanceGuardTest, ALockFileOfAnotherUserIsRefused)
{
    const std::optional<uid_t> user = OtherUser();
    if (!user)
        GTEST_SKIP() << "needs root and the user nobody, to run a child as another user";
    // The user's runtime folder, as a session of that user has it.
    ASSERT_EQ(chown(runtimeDir.Path().c_str(), *user, *user), 0);
    const std::string path = runtimeDir.File("VELMO_TEST.lock");
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        std::filesystem::remove(path);
        runtimeDir.Write("VELMO_TEST.lock", "");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);

        const std::optional<Result> result = AcquireInChild("VELMO_TEST", *user);
        ASSERT_TRUE(result.has_value()) << "no answer";
        EXPECT_EQ(result->outcome, Outcome::kRefused);
        EXPECT_NE(result->problem.find("«" + path + "»"), std::string::npos) << result->problem;
        EXPECT_NE(result->problem.find(mode == 0600 ? "нет прав доступа" : "принадлежит другому пользователю"),
                  std::string::npos)
            << result->problem;
    }
}

}  // namespace
