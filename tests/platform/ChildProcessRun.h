// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// Runs work in a forked child whose address space may grow by at most
// memoryHeadroom bytes and returns the text work returned. nullopt when the
// child ends without an answer (out of memory, an exception, a crash) or gives
// none within kLimit, after which it is killed. So a fault that would block for
// ever or read without end fails the test instead of hanging it or eating the
// machine's memory. work must not use the test macros: the parent checks.
std::optional<std::string> RunInChildProcess(const std::function<std::string()> &work, size_t memoryHeadroom);
