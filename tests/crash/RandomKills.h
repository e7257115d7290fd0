// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/crash/SharedCounter.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The kills of a crash test: a driver process started again and again on a
// settings folder, each time killed with SIGKILL after it has finished a
// random number of commands, a random time into the next. The seed and the
// number of rounds come from VELMO_CRASH_SEED and VELMO_CRASH_ROUNDS when set
// (to repeat a run), and are printed.
class RandomKills {
public:
    RandomKills(int defaultRounds, int maxCommandsBeforeKill);

    int Rounds() const { return FRounds; }
    uint32_t Seed() const { return FSeed; }

    // One round: starts the driver (the crash driver with these arguments
    // after the counter file) in folder, kills it as above. The commands it
    // finished; a test failure is reported, and 0 returned, when it ended by
    // itself or was not killed.
    uint64_t RunAndKill(const std::string &folder, const std::vector<std::string> &arguments);

private:
    uint32_t FSeed;
    int FRounds;
    std::mt19937 FRandom;
    std::uniform_int_distribution<int> FCommands;
    std::uniform_int_distribution<int> FDelayMicroseconds;
    std::string FCounterFile;
};
