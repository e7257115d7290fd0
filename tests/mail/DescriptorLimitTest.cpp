// SPDX-License-Identifier: GPL-3.0-or-later
// A process with no descriptor left: the connect fails with the Windows
// Sockets number for it, whether the socket or the resolver ran out.
#include "mail/Clientsocket.h"
#include "mail/WsaError.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Far below what the test program has open, so that every descriptor is taken.
constexpr rlim_t kLowLimit = 64;

// The error of a connect to host in a child process whose every descriptor
// is taken; -1 when the child did not report.
int32_t ErrorWithNoDescriptorLeft(const char *host)
{
    int report[2];
    if (::pipe(report) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const rlimit low{kLowLimit, kLowLimit};
        ::setrlimit(RLIMIT_NOFILE, &low);
        while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
        }
        TClientSocks client;
        client.Connect(110, host, 1000);
        const int32_t error = client.ErrorCode();
        const bool written = ::write(report[1], &error, sizeof error) == sizeof error;
        ::_exit(written ? 0 : 1);
    }
    ::close(report[1]);
    int32_t error = -1;
    if (::read(report[0], &error, sizeof error) != sizeof error)
        error = -1;
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return error;
}

class DescriptorLimit : public ::testing::TestWithParam<const char *> {};

TEST_P(DescriptorLimit, AConnectWithNoDescriptorLeftSaysSo)
{
    EXPECT_EQ(ErrorWithNoDescriptorLeft(GetParam()), wsa::kTooManyOpen);
}

// A name the resolver must look up in its files, and an address that needs
// only a socket.
INSTANTIATE_TEST_SUITE_P(Hosts, DescriptorLimit, ::testing::Values("localhost", "127.0.0.1"));

}  // namespace
