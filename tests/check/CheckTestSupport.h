// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/HandOver.h"
#include "check/StatusText.h"
#include "check/UnitMailThread.h"
#include "tests/check/RecordingSink.h"
#include "tests/support/EventWait.h"
#include "tests/support/GateServer.h"
#include "tests/support/ManualStepWaiter.h"
#include "tests/support/ScriptedPop3Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A window's worth of check machinery: a hand-over queue with its pump on the
// main thread, a recording sink, a manual step and a scripted POP3 server.
// Every thread a test starts is stopped at the end, and the test waits until
// every thread object has freed itself.
class CheckTest : public ::testing::Test {
protected:
    enum class After { Parked, CheckBegun, TimedOut };

    void TearDown() override;

    // The test mailbox (tests/support/TestMailbox.h) on the scripted server,
    // with letter "uid-b": the newest letter of the default script, so a check
    // finds 2 letters and none new.
    mailInfo Info() const;
    // Starts a thread on the shared queue and sink; with the manual step
    // unless other options are given.
    MailThread *Start(const mailInfo &info, int32_t row = 1);
    MailThread *Start(const mailInfo &info, int32_t row, MailThreadOptions options);
    void StopThread(MailThread *thread);

    // Grants `count` steps and processes events until the thread either
    // blocks in its wait again or hands over the "Проверка" row of a new check.
    After GrantSteps(uint64_t count);
    // Processes events until the thread blocks in its wait after `taken` steps.
    bool WaitParkedAt(uint64_t taken);

    std::shared_ptr<HandOverQueue> FQueue = std::make_shared<HandOverQueue>();
    HandOverPump FPump{FQueue};
    RecordingSink FSink;
    std::shared_ptr<ManualStepWaiter> FSteps = std::make_shared<ManualStepWaiter>();
    ScriptedPop3Server FServer{
        Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 uid-b", "+OK bye"})};

private:
    std::vector<MailThread *> FRunning;
};

// Plays the server's side through the gate: sends each reply (CR LF added),
// then expects the client's next line (CR LF added); an empty line expects nothing.
void Converse(GateServer &gate, const std::vector<std::pair<std::string, std::string>> &turns);
