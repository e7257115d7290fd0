// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/crash/RandomKills.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

// Upper bound of the sleep after the driver has reached its target, drawn uniformly from 0 to
// 20000 microseconds inclusive, so a kill lands at most 20 ms into the command under way.
constexpr int kMaxKillDelayMicroseconds = 20000;

// A number from the environment, else the fallback.
uint32_t FromEnvironment(const char *name, uint32_t fallback)
{
    const char *text = std::getenv(name);
    // An unset or empty variable gives the fallback; a set but non-numeric one reads as 0 through
    // strtoul, not as the fallback.
    return text && *text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

}  // namespace

// FRandom is seeded from FSeed, which works only because FSeed is declared before FRandom in the
// class. FCommands starts at 1, so every round lets at least one command finish before the kill.
RandomKills::RandomKills(int defaultRounds, int maxCommandsBeforeKill)
    : FSeed(FromEnvironment("VELMO_CRASH_SEED", std::random_device()()))
    , FRounds(static_cast<int>(FromEnvironment("VELMO_CRASH_ROUNDS", defaultRounds)))
    , FRandom(FSeed)
    , FCommands(1, maxCommandsBeforeKill)
    , FDelayMicroseconds(0, kMaxKillDelayMicroseconds)
{
    // Printed first so that a failing run can be repeated by setting both variables to these
    // values.
    std::cout << "seed " << FSeed << ", " << FRounds
              << " rounds (VELMO_CRASH_SEED and VELMO_CRASH_ROUNDS repeat them)" << std::endl;
}

uint64_t RandomKills::RunAndKill(const std::string &folder, const std::vector<std::string> &arguments)
{
    // The counter lives beside the settings folder, not in it.
    const std::string counterFile = folder + "/progress";
    SharedCounter progress(counterFile);
    // The file may still hold the previous round's count, since the constructor keeps an existing
    // file's bytes, so it is zeroed before the driver starts counting.
    progress.Reset();
    std::vector<std::string> command = {VELMO_CRASH_DRIVER, counterFile};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess driver(command, Launch{folder, {{"QT_QPA_PLATFORM", "offscreen"}}});
    const uint64_t target = static_cast<uint64_t>(FCommands(FRandom));
    // The poll also ends when the driver exits early, for example with status 2 on a failure; a
    // false result means the time ran out first.
    if (!PollUntil([&] { return progress.Value() >= target || !driver.Running(); })) {
        ADD_FAILURE() << "the driver finished " << progress.Value() << " commands of " << target;
        return 0;
    }
    if (!driver.Running()) {
        ADD_FAILURE() << "the driver ended by itself, status " << driver.Kill();
        return 0;
    }
    // Not a wait for anything: the moment of the kill, somewhere in the
    // command under way.
    std::this_thread::sleep_for(std::chrono::microseconds(FDelayMicroseconds(FRandom)));
    const int status = driver.Kill();
    // Only a death by SIGKILL counts; a driver that exited on its own between the poll and the
    // kill shows a normal exit status here.
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        ADD_FAILURE() << "status " << status;
        return 0;
    }
    // Read after the kill, so the command cut short is not counted.
    return progress.Value();
}
