// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"
#include "check/StepWaiter.h"
#include "mail/WsaError.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/EventWait.h"
#include "tests/support/JumpStepClock.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptedPop3Server.h"
#include "tests/support/TestMailbox.h"
#include "tests/systembus/StandIns.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The check threads wait in steps of 20 ms on their clocks, each counting as
// the program's one second: 30 minutes of interval pass in 36 s, so a mailbox
// never comes due by itself during a test, only by a jump of its clock.
constexpr std::chrono::milliseconds kStep{20};
constexpr int32_t kMinuteMs = 60000;
constexpr std::chrono::milliseconds kSettle{400};
constexpr std::chrono::milliseconds kStagger{300};
constexpr std::chrono::milliseconds kReceiveTimeout{300};

// A window on the offscreen platform whose check threads wait on boot clocks
// of the test's own (one per mailbox, all jumped together as a sleep of the
// machine would), with the login and network managers' stand-ins on the bus
// that stands for the system bus.
class SystemBusTest : public WindowTest {
protected:
    void SetUp() override
    {
        static int connections = 0;
        FBus = QDBusConnection::connectToBus(QDBusConnection::SystemBus,
                                             QStringLiteral("system-stand-ins-%1").arg(++connections));
        ASSERT_TRUE(FBus.isConnected());
        FStandIns = std::make_unique<SystemStandIns>(FBus, FNetwork);
        ASSERT_TRUE(FStandIns->Start());
    }

    void TearDown() override
    {
        FForm.reset();
        if (FStandIns)
            FStandIns->Stop();
        QDBusConnection::disconnectFromBus(FBus.name());
        WindowTest::TearDown();
    }

    void MakeMailbox(const std::string &name, uint16_t port, int32_t minutes)
    {
        mailInfo info = TestMailbox(port);
        info.namemail = name;
        info.interval = minutes * kMinuteMs;
        // The newest letter of Healthy(): its checks succeed with none new.
        info.letter = "uid-b";
        WindowTest::MakeMailbox(name, OptionsFileText(info));
    }

    void OpenWatchingWindow()
    {
        TForm1Options options = Options();
        options.threadOptions = [this](const mailInfo &info) {
            auto clock = std::make_shared<JumpStepClock>();
            FClocks[info.namemail] = clock;
            MailThreadOptions thread{std::make_shared<TimedStepWaiter>(kStep, clock)};
            thread.receiveTimeoutMs = static_cast<int32_t>(kReceiveTimeout.count());
            return thread;
        };
        options.wakeSettle = kSettle;
        options.wakeStagger = kStagger;
        options.watchSleepAndNetwork = true;
        FForm = std::make_unique<TForm1>(options);
    }

    TForm1::threadList &Entry(const std::string &name)
    {
        for (const std::unique_ptr<TForm1::threadList> &entry : FForm->mailList) {
            if (entry->info.namemail == name)
                return *entry;
        }
        throw std::runtime_error("no mailbox " + name);
    }

    // Processes events until every mailbox waits after its first check, and
    // notes the end of each one's wait.
    bool WaitForFirstWaits()
    {
        const bool waiting = WaitUntil([&] {
            for (const auto &[name, clock] : FClocks) {
                if (clock->Waits().empty())
                    return false;
            }
            return true;
        });
        for (const auto &[name, clock] : FClocks)
            FDeadlines[name] = clock->Waits().front().deadline;
        return waiting;
    }

    // Whether the mailbox's thread, since the moment noted on its clock, still
    // waits for the end it waited for after its first check: it was not
    // woken in between.
    bool StillWaitingSince(const std::string &name, StepClock::TimePoint since)
    {
        return WaitUntil([&] { return FClocks.at(name)->WaitedSince(since, FDeadlines.at(name)); });
    }

    void JumpAll(std::chrono::nanoseconds asleep)
    {
        for (const auto &[name, clock] : FClocks)
            clock->Jump(asleep);
    }

    // A call of the program's own system-bus connection to the stand-ins,
    // answered after every signal they sent before it; then the events that
    // brought those signals are processed.
    void ProgramRoundTrip()
    {
        const QDBusMessage reply = QDBusConnection::systemBus().call(QDBusMessage::createMethodCall(
            kNetworkName, kNetworkPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"))
            << kNetworkName);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QCoreApplication::processEvents();
    }

    // The moment a condition is first seen to hold, processing events
    // meanwhile; it held no sooner than that.
    static std::optional<Clock::time_point> SeenAt(const std::function<bool()> &condition)
    {
        if (!WaitUntil(condition))
            return std::nullopt;
        return Clock::now();
    }

    QDBusConnection FBus{QString()};
    NetworkManager FNetwork;
    std::unique_ptr<SystemStandIns> FStandIns;
    std::unique_ptr<TForm1> FForm;
    std::map<std::string, std::shared_ptr<JumpStepClock>> FClocks;
    std::map<std::string, StepClock::TimePoint> FDeadlines;
};

ScriptedPop3Server::Script Healthy()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 uid-b", "+OK bye"});
}

struct SleepCase {
    const char *name;
    int sleeps;  // PrepareForSleep(true) ... (false) cycles; the later ones during the settle
};

void PrintTo(const SleepCase &param, std::ostream *out)
{
    *out << param.name;
}

class SleepTest : public SystemBusTest, public ::testing::WithParamInterface<SleepCase> {};

// The machine sleeps an hour of steps: the two mailboxes of 30 minutes are
// due at the wake, the one of 10 hours is not. After the wake the due ones
// check no sooner than the settle after the last resume, the second of them
// a stagger after the first; the other goes on waiting for its own end. A
// sleep that comes during the settle holds them again.
TEST_P(SleepTest, OverdueMailboxesCheckAfterTheSettleOneByOne)
{
    ScriptedPop3Server first(Healthy());
    ScriptedPop3Server later(Healthy());
    ScriptedPop3Server third(Healthy());
    MakeMailbox("A", first.Port(), 30);
    MakeMailbox("B", later.Port(), 600);
    MakeMailbox("C", third.Port(), 30);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());
    ASSERT_EQ(Entry("A").row, 1);
    ASSERT_EQ(Entry("C").row, 3);

    SendPrepareForSleep(FBus, true);
    ProgramRoundTrip();
    // 3600 steps asleep: past 1800 (30 minutes), short of 36000 (10 hours).
    JumpAll(kStep * 3600);
    const StepClock::TimePoint jumped = FClocks.at("B")->Now();
    ASSERT_TRUE(WaitUntil([&] { return Entry("A").thread->CheckDue() && Entry("C").thread->CheckDue(); }));
    ASSERT_TRUE(StillWaitingSince("B", jumped));
    EXPECT_FALSE(Entry("B").thread->CheckDue());

    Clock::time_point resumed = Clock::now();
    SendPrepareForSleep(FBus, false);
    for (int sleep = 1; sleep < GetParam().sleeps; ++sleep) {
        SendPrepareForSleep(FBus, true);
        ProgramRoundTrip();
        // The settle of the earlier wake, and the stagger after it, would
        // have ended by now.
        ASSERT_TRUE(WaitUntil([&] { return Clock::now() >= resumed + kSettle + kStagger + kStagger; }));
        resumed = Clock::now();
        SendPrepareForSleep(FBus, false);
    }

    const auto firstChecked = SeenAt([&] { return first.ConnectionCount() == 2; });
    const auto thirdChecked = SeenAt([&] { return third.ConnectionCount() == 2; });
    ASSERT_TRUE(firstChecked && thirdChecked);
    EXPECT_GE(*firstChecked - resumed, kSettle);
    EXPECT_GE(*thirdChecked - resumed, kSettle + kStagger);

    const StepClock::TimePoint afterChecks = FClocks.at("B")->Now();
    EXPECT_TRUE(StillWaitingSince("B", afterChecks));
    EXPECT_EQ(later.ConnectionCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Sleeps, SleepTest,
    ::testing::Values(SleepCase{"OneSleep", 1}, SleepCase{"ASecondSleepDuringTheSettleHoldsAgain", 2}),
    [](const ::testing::TestParamInfo<SleepCase> &param) { return std::string(param.param.name); });

// The network goes and comes back: the mailboxes whose last check failed for
// want of it (refused, timed out) check at once; the healthy one and the one
// whose password was refused do not.
TEST_F(SystemBusTest, MailboxesThatFailedForWantOfTheNetworkCheckWhenItComesBack)
{
    RefusingPort refusing;
    ScriptedPop3Server silent({ScriptedPop3Server::Reply("+OK ready\r\n"), ScriptedPop3Server::Silence()});
    ScriptedPop3Server healthy(Healthy());
    ScriptedPop3Server wrongPassword(Replies({"+OK ready", "+OK", "-ERR no", "+OK bye"}));
    MakeMailbox("Refused", refusing.Port(), 30);
    MakeMailbox("Silent", silent.Port(), 30);
    MakeMailbox("Sound", healthy.Port(), 30);
    MakeMailbox("WrongPassword", wrongPassword.Port(), 30);
    FNetwork.Set(FBus, kNetworkDisconnected, kConnectivityNone);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());
    ASSERT_TRUE(WaitUntil([&] {
        return Entry("Refused").thread->LastCode() == wsa::kConnectionRefused
            && Entry("Silent").thread->LastCode() == wsa::kTimedOut && Entry("WrongPassword").state == CheckState::kFailed
            && Entry("Sound").state == CheckState::kChecked && Entry("Refused").state == CheckState::kFailed
            && Entry("Silent").state == CheckState::kFailed;
    }));
    const int refusedRow = Entry("Refused").row;
    FNow = FNow.addSecs(60);
    const std::string before = FForm->StringGrid1->Cells(kTimeColumn, refusedRow);

    FNetwork.Set(FBus, kNetworkConnectedGlobal, kConnectivityFull);
    EXPECT_TRUE(WaitUntil([&] { return silent.ConnectionCount() == 2; }));
    // A new check wrote the refused mailbox's row at the new time.
    EXPECT_TRUE(WaitUntil([&] { return FForm->StringGrid1->Cells(kTimeColumn, refusedRow) != before; }));
    for (const std::string name : {"Sound", "WrongPassword"}) {
        const StepClock::TimePoint since = FClocks.at(name)->Now();
        EXPECT_TRUE(StillWaitingSince(name, since)) << name;
    }
    EXPECT_EQ(healthy.ConnectionCount(), 1u);
    EXPECT_EQ(wrongPassword.ConnectionCount(), 1u);
}

// The network manager was connected when the program started: telling that
// state again is no return, and the refused mailbox goes on waiting.
TEST_F(SystemBusTest, TheStateAtStartToldAgainIsNoReturn)
{
    RefusingPort refusing;
    MakeMailbox("Refused", refusing.Port(), 30);
    OpenWatchingWindow();
    ASSERT_TRUE(WaitForFirstWaits());
    ASSERT_TRUE(WaitUntil([&] { return Entry("Refused").thread->LastCode() == wsa::kConnectionRefused; }));
    // The program's question for the state at start is answered before this.
    ProgramRoundTrip();

    FNetwork.Set(FBus, kNetworkConnectedGlobal, kConnectivityFull);
    ProgramRoundTrip();
    const StepClock::TimePoint since = FClocks.at("Refused")->Now();
    EXPECT_TRUE(StillWaitingSince("Refused", since));
}

}  // namespace
