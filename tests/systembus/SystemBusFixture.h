// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/UnitVelmo.h"
#include "check/StepWaiter.h"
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

// The fixture of the tests of the main window around a sleep of the machine
// and a return of the network.

using Clock = std::chrono::steady_clock;

// The check threads wait in steps of 20 ms on their clocks, each counting as
// the program's one second: 30 minutes of interval pass in 36 s, so a mailbox
// never comes due by itself during a test, only by a jump of its clock.
inline constexpr std::chrono::milliseconds kStep{20};
inline constexpr int32_t kMinuteMs = 60000;
inline constexpr std::chrono::milliseconds kSettle{400};
inline constexpr std::chrono::milliseconds kStagger{300};
inline constexpr std::chrono::milliseconds kReceiveTimeout{300};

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

    void MakeMailbox(const std::string &name, uint16_t port, int32_t minutes,
                     const std::string &host = kLoopbackAddress)
    {
        mailInfo info = TestMailbox(port);
        info.host = host;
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

inline ScriptedPop3Server::Script Healthy()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 uid-b", "+OK bye"});
}
