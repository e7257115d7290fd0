// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/crash/SharedCounter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

SharedCounter::SharedCounter(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(std::atomic<uint64_t>)) != 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    void *memory = mmap(nullptr, sizeof(std::atomic<uint64_t>), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (memory == MAP_FAILED)
        throw std::runtime_error("cannot map " + path + ": " + std::strerror(errno));
    // A lock-free atomic is its plain value in memory, so both processes may
    // take the mapped bytes as one; the file's bytes are its value.
    FValue = static_cast<std::atomic<uint64_t> *>(memory);
}

SharedCounter::~SharedCounter()
{
    munmap(FValue, sizeof(std::atomic<uint64_t>));
}
