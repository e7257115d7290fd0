// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the settings-file tests look at after a write.

// The names in a folder, sorted, to see that no temp file stays behind.
std::vector<std::string> NamesIn(const std::string &folder);

// A file's permission bits (a failed stat fails the test).
mode_t ModeOf(const std::string &path);

// The message of the exception a write throws; empty when it throws none.
std::string Refusal(const std::function<void()> &write);
