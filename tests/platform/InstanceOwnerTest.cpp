// SPDX-License-Identifier: GPL-3.0-or-later
// Both ends of a later start's call ignore a process of another user: the
// listener closes such a connection without showing anything, and the caller
// takes no answer from a socket that another user listens on. The other user
// is a forked child that gives up root for "nobody", so these tests run only
// as root. The socket file's mode would keep that user out before the check
// is reached; the tests open the way so that the check alone decides.

#include "platform/InstanceCall.h"
#include "platform/InstanceGuard.h"
#include "platform/LocalSocket.h"
#include "platform/qt/InstanceListener.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

const std::string kName = "VELMO_OWNER_TEST";
constexpr int kBoundMs = static_cast<int>(kLimit.count());

// What the child of another user reports by its exit status.
enum ChildResult : int {
    kClosedUnanswered = 10,  // the listener closed the connection without an answer
    kAnswered = 11,          // the listener answered
    kCannotConnect = 12,
    kNoEnd = 13,             // neither an answer nor a close within the bound
    kCannotBecomeNobody = 14,
    kCannotListen = 15,
    kServed = 16,            // answered the caller's request
    kNotAsked = 17,          // the caller closed without a request
};

struct OtherUser {
    uid_t uid;
    gid_t gid;
};

// The user a child turns into; nullopt with the reason when these tests cannot run.
std::optional<OtherUser> Nobody(std::string &reason)
{
    if (geteuid() != 0) {
        reason = "needs root, to run a child as another user";
        return std::nullopt;
    }
    const passwd *entry = getpwnam("nobody");
    if (!entry || entry->pw_uid == 0) {
        reason = "no user nobody";
        return std::nullopt;
    }
    return OtherUser{entry->pw_uid, entry->pw_gid};
}

// A forked child running as the other user; reaped (and killed, if it still
// runs) when the object goes.
class ChildOfOtherUser {
public:
    ChildOfOtherUser(const OtherUser &user, const std::function<int()> &work) : FPid(fork())
    {
        if (FPid == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
                _exit(kCannotBecomeNobody);
            _exit(work());
        }
    }
    ~ChildOfOtherUser()
    {
        if (FPid > 0 && !FStatus) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    ChildOfOtherUser(const ChildOfOtherUser &) = delete;
    ChildOfOtherUser &operator=(const ChildOfOtherUser &) = delete;

    bool Started() const { return FPid > 0; }
    // The child's exit code once it has ended, processing events meanwhile;
    // -1 when it does not end within the bound or ends otherwise.
    int ExitCode()
    {
        WaitUntil([&] {
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid)
                FStatus = status;
            return FStatus.has_value();
        });
        return FStatus && WIFEXITED(*FStatus) ? WEXITSTATUS(*FStatus) : -1;
    }

private:
    pid_t FPid;
    std::optional<int> FStatus;
};

bool Readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, kBoundMs) == 1;
}

class InstanceOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        FNobody = Nobody(reason);
        if (!FNobody)
            GTEST_SKIP() << reason;
    }

    // Lets the other user pass through the runtime folder. The guard no
    // longer takes a folder others may enter, so this comes after the paths
    // in it have been found.
    void OpenTheRuntimeFolder() const { ASSERT_EQ(chmod(FRuntimeDir.Path().c_str(), 0711), 0); }

    std::optional<OtherUser> FNobody;
    TempDir FRuntimeDir;
    TempDir FTempDir;
    ScopedEnv FRuntime{"XDG_RUNTIME_DIR", FRuntimeDir.Path()};
    ScopedEnv FTemp{"TMPDIR", FTempDir.Path()};
};

// A request from another user is closed unanswered and shows nothing; the
// listener's own user is served as before.
TEST_F(InstanceOwnerTest, TheListenerClosesAConnectionOfAnotherUser)
{
    InstanceGuard guard(kName);
    ASSERT_EQ(guard.Acquire(), InstanceGuard::Outcome::kAcquired);
    InstanceListener listener;
    int requests = 0;
    QObject::connect(&listener, &InstanceListener::ShowRequested, [&requests] { ++requests; });
    ASSERT_TRUE(listener.Listen(guard));
    const std::string path = InstanceGuard::SocketPath(kName);
    ASSERT_EQ(path, FRuntimeDir.File(kName + ".sock"));
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    OpenTheRuntimeFolder();

    ChildOfOtherUser child(*FNobody, [&path] {
        const int fd = localsocket::Open();
        const std::optional<sockaddr_un> address = localsocket::Address(path);
        if (fd < 0 || !address || connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0)
            return kCannotConnect;
        const std::string request(instancecall::kShowRequest);
        // The listener may close the connection before the request is sent:
        // the send then finds it closed, which is the same outcome.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return errno == EPIPE || errno == ECONNRESET ? kClosedUnanswered : kCannotConnect;
        if (!Readable(fd))
            return kNoEnd;
        char answer[16];
        return recv(fd, answer, sizeof answer, MSG_DONTWAIT) > 0 ? kAnswered : kClosedUnanswered;
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.ExitCode(), kClosedUnanswered);
    EXPECT_EQ(requests, 0);

    auto answered = std::async(std::launch::async,
                               [path] { return instancecall::AskToShowWindow(path, instancecall::kAnswerLimit); });
    ASSERT_TRUE(WaitUntil([&] { return answered.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(answered.get());
    EXPECT_EQ(requests, 1);
}

// A socket that another user listens on, at the path this user's copy would
// use, gets no request: the caller ends without an answer.
TEST_F(InstanceOwnerTest, TheCallerTakesNoAnswerFromAnotherUsersSocket)
{
    OpenTheRuntimeFolder();
    const std::string folder = FRuntimeDir.File("other");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), FNobody->uid, FNobody->gid), 0);
    const std::string path = folder + "/call.sock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);

    ChildOfOtherUser child(*FNobody, [&path, &ready] {
        close(ready[0]);
        const int fd = localsocket::Open();
        const std::optional<sockaddr_un> address = localsocket::Address(path);
        if (fd < 0 || !address || bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0 ||
            listen(fd, 1) != 0)
            return kCannotListen;
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1 || !Readable(fd))
            return kCannotListen;
        const int connection = accept(fd, nullptr, nullptr);
        if (connection < 0 || !Readable(connection))
            return kNoEnd;
        char request[16];
        const ssize_t received = recv(connection, request, sizeof request, MSG_DONTWAIT);
        if (received <= 0)
            return kNotAsked;
        const std::string answer(instancecall::kShownAnswer);
        send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        return kServed;
    });
    ASSERT_TRUE(child.Started());
    close(ready[1]);
    char byte = 0;
    const bool listening = Readable(ready[0]) && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    ASSERT_TRUE(listening) << "the other user's child did not listen: exit " << child.ExitCode();

    EXPECT_FALSE(instancecall::AskToShowWindow(path, instancecall::kAnswerLimit));
    EXPECT_EQ(child.ExitCode(), kNotAsked);
}

}  // namespace
