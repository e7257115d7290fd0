// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// A counter in a small file that two processes map: the crash test's driver
// counts the commands it has finished, the test reads how far it got. The
// file is made (zero) when missing.
class SharedCounter {
public:
    explicit SharedCounter(const std::string &path);
    ~SharedCounter();
    SharedCounter(const SharedCounter &) = delete;
    SharedCounter &operator=(const SharedCounter &) = delete;

    uint64_t Value() const { return FValue->load(); }
    void Add() { FValue->fetch_add(1); }
    void Reset() { FValue->store(0); }

private:
    static_assert(std::atomic<uint64_t>::is_always_lock_free, "shared between processes");
    std::atomic<uint64_t> *FValue = nullptr;
};
