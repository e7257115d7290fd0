// SPDX-License-Identifier: GPL-3.0-or-later
// A later start's call to the running copy: the caller and the listener on
// real local sockets in a temp runtime folder, the listener served by this
// test's event loop.

#include "platform/InstanceCall.h"
#include "platform/InstanceGuard.h"
#include "platform/LocalSocket.h"
#include "platform/qt/InstanceListener.h"
#include "tests/platform/ChildProcessRun.h"
#include "tests/platform/ScopedEnv.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kName = "VELMO_TEST";
// Longer than any test runs: a caller that waits for it would hang the test
// until its bound (kLimit, in RunInChildProcess) fails it.
constexpr auto kHour = std::chrono::milliseconds(std::chrono::hours(1));
constexpr size_t kChildHeadroom = 64 << 20;

// A connected client that speaks the socket's kind directly, for what the
// caller never sends.
class RawClient {
public:
    explicit RawClient(const std::string &path) : FFd(localsocket::Open())
    {
        const std::optional<sockaddr_un> address = localsocket::Address(path);
        FConnected = FFd >= 0 && address &&
                     connect(FFd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0;
    }
    ~RawClient()
    {
        if (FFd >= 0)
            close(FFd);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool Connected() const { return FConnected; }
    bool Send(const std::string &message) const
    {
        return send(FFd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
    }
    // Whether the other end has closed the connection; what it sent before
    // is kept in Received().
    bool Closed()
    {
        char buffer[64];
        const ssize_t n = recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            FReceived.append(buffer, static_cast<size_t>(n));
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    const std::string &Received() const { return FReceived; }

private:
    int FFd;
    bool FConnected = false;
    std::string FReceived;
};

// A socket file that a copy which has ended left behind: bound, never
// listening now.
void LeaveStaleSocket(const std::string &path)
{
    const int fd = localsocket::Open();
    const std::optional<sockaddr_un> address = localsocket::Address(path);
    ASSERT_TRUE(fd >= 0 && address);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address), 0);
    close(fd);
}

class InstanceCallTest : public ::testing::Test {
protected:
    std::string SocketPath() const { return InstanceGuard::SocketPath(kName); }

    // The running copy's side: the guard taken and the listener on its
    // socket, counting the requests it shows.
    static void Serve(InstanceGuard &guard, InstanceListener &listener, int &requests)
    {
        ASSERT_EQ(guard.Acquire(), InstanceGuard::Outcome::kAcquired);
        QObject::connect(&listener, &InstanceListener::ShowRequested, [&requests] { ++requests; });
        ASSERT_TRUE(listener.Listen(guard));
    }

    // Asks on another thread, as a later start does, while this thread's
    // event loop serves the listener; the caller's answer.
    static bool AskWhileServing(const std::string &path)
    {
        auto answered = std::async(std::launch::async, [path] {
            return instancecall::AskToShowWindow(path, instancecall::kAnswerLimit);
        });
        EXPECT_TRUE(WaitUntil([&] { return answered.wait_for(0s) == std::future_status::ready; }));
        return answered.get();
    }

    // Whether the caller, in a process of its own and allowed to wait an
    // hour, ends at once without an answer.
    static bool CallerEndsAtOnce(const std::string &path)
    {
        const std::optional<std::string> result = RunInChildProcess(
            [path] { return std::string(instancecall::AskToShowWindow(path, kHour) ? "answered" : "ended"); },
            kChildHeadroom);
        return result == "ended";
    }

    TempDir FRuntimeDir;
    TempDir FTempDir;
    ScopedEnv FRuntime{"XDG_RUNTIME_DIR", FRuntimeDir.Path()};
    ScopedEnv FTemp{"TMPDIR", FTempDir.Path()};
};

TEST_F(InstanceCallTest, ARequestIsShownAndAnsweredOnAnOwnerOnlySocketBesideTheLock)
{
    InstanceGuard guard(kName);
    InstanceListener listener;
    int requests = 0;
    ASSERT_NO_FATAL_FAILURE(Serve(guard, listener, requests));

    struct stat st {};
    ASSERT_EQ(lstat(SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(AskWhileServing(SocketPath()));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(AskWhileServing(SocketPath()));
    EXPECT_EQ(requests, 2);
}

// Anything but the request closes the connection without an answer and
// without effect; the listener serves the next request as before.
TEST_F(InstanceCallTest, AnythingButTheRequestIsDroppedWithoutEffect)
{
    InstanceGuard guard(kName);
    InstanceListener listener;
    int requests = 0;
    ASSERT_NO_FATAL_FAILURE(Serve(guard, listener, requests));

    const std::string requestText(instancecall::kShowRequest);
    for (const std::string &message : {std::string(), std::string("garbage"), requestText.substr(1),
                                       requestText + "\n", requestText + requestText, std::string(4096, 'x'),
                                       std::string("\0show", 5)}) {
        SCOPED_TRACE("message of " + std::to_string(message.size()) + " bytes");
        RawClient client(SocketPath());
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(message));
        EXPECT_TRUE(WaitUntil([&] { return client.Closed(); }));
        EXPECT_EQ(client.Received(), "");
    }
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(AskWhileServing(SocketPath()));
    EXPECT_EQ(requests, 1);
}

// A client that connects and says nothing neither holds up the others nor
// stays for ever.
TEST_F(InstanceCallTest, ASilentClientHoldsUpNobodyAndIsDroppedAtItsLimit)
{
    InstanceGuard guard(kName);
    InstanceListener listener(10ms);
    int requests = 0;
    ASSERT_NO_FATAL_FAILURE(Serve(guard, listener, requests));

    RawClient silent(SocketPath());
    ASSERT_TRUE(silent.Connected());
    EXPECT_TRUE(AskWhileServing(SocketPath()));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(WaitUntil([&] { return silent.Closed(); }));
    EXPECT_EQ(silent.Received(), "");
    EXPECT_EQ(requests, 1);
}

TEST_F(InstanceCallTest, ASocketFileLeftByAnEndedCopyIsReplaced)
{
    ASSERT_NO_FATAL_FAILURE(LeaveStaleSocket(SocketPath()));
    InstanceGuard guard(kName);
    InstanceListener listener;
    int requests = 0;
    ASSERT_NO_FATAL_FAILURE(Serve(guard, listener, requests));

    EXPECT_TRUE(AskWhileServing(SocketPath()));
    EXPECT_EQ(requests, 1);
}

// Only the guard's holder listens: another start neither takes the socket
// file over nor removes it, and something other than a socket at its name
// is left alone.
TEST_F(InstanceCallTest, OnlyTheHolderOfTheGuardListensAndOnlyOnASocketFile)
{
    InstanceGuard first(kName);
    InstanceListener firstListener;
    int requests = 0;
    ASSERT_NO_FATAL_FAILURE(Serve(first, firstListener, requests));

    InstanceGuard second(kName);
    ASSERT_EQ(second.Acquire(), InstanceGuard::Outcome::kTaken);
    InstanceListener secondListener;
    EXPECT_FALSE(secondListener.Listen(second));
    EXPECT_TRUE(AskWhileServing(SocketPath()));
    EXPECT_EQ(requests, 1);

    const std::string otherName = kName + "_FILE";
    FRuntimeDir.Write(otherName + ".sock", "not a socket");
    InstanceGuard fileGuard(otherName);
    ASSERT_EQ(fileGuard.Acquire(), InstanceGuard::Outcome::kAcquired);
    InstanceListener fileListener;
    EXPECT_FALSE(fileListener.Listen(fileGuard));
    EXPECT_EQ(FRuntimeDir.Read(otherName + ".sock"), "not a socket");
}

// Without a copy that listens, a later start ends at once, whatever it finds.
TEST_F(InstanceCallTest, ACallerWithNobodyListeningEndsAtOnce)
{
    EXPECT_TRUE(CallerEndsAtOnce(SocketPath()));  // no file

    ASSERT_NO_FATAL_FAILURE(LeaveStaleSocket(SocketPath()));
    EXPECT_TRUE(CallerEndsAtOnce(SocketPath()));

    FRuntimeDir.Write("file.sock", "not a socket");
    EXPECT_TRUE(CallerEndsAtOnce(FRuntimeDir.File("file.sock")));

    EXPECT_TRUE(CallerEndsAtOnce("/" + std::string(sizeof(sockaddr_un::sun_path), 'x')));
}

// A copy that takes the connection but never answers (its event loop
// stuck) keeps a later start no longer than the caller's limit.
TEST_F(InstanceCallTest, ACallerWithoutAnAnswerEndsAtItsLimit)
{
    const int fd = localsocket::Open();
    const std::optional<sockaddr_un> address = localsocket::Address(SocketPath());
    ASSERT_TRUE(fd >= 0 && address);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address), 0);
    ASSERT_EQ(listen(fd, 1), 0);

    EXPECT_FALSE(instancecall::AskToShowWindow(SocketPath(), 10ms));
    close(fd);
}

}  // namespace
