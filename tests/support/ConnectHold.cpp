// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ConnectHold.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

// The state of the one hold, shared with connect() below on any thread.
std::mutex gLock;
std::condition_variable gChanged;
bool gArmed = false;     // under gLock
uint16_t gPort = 0;      // under gLock
bool gHeld = false;      // under gLock: a call is (or was) held
bool gReleased = false;  // under gLock

bool IsHeldTarget(const sockaddr *address, socklen_t length)
{
    if (address == nullptr || length < sizeof(sockaddr_in) || address->sa_family != AF_INET)
        return false;
    const auto *peer = reinterpret_cast<const sockaddr_in *>(address);
    return ntohs(peer->sin_port) == gPort && ntohl(peer->sin_addr.s_addr) == INADDR_LOOPBACK;
}

}  // namespace

ConnectHold::ConnectHold(uint16_t port)
{
    std::lock_guard lock(gLock);
    if (gArmed)
        throw std::logic_error("ConnectHold: one hold at a time");
    gArmed = true;
    gPort = port;
    gHeld = false;
    gReleased = false;
}

ConnectHold::~ConnectHold()
{
    Release();
    std::lock_guard lock(gLock);
    gArmed = false;
}

bool ConnectHold::WaitUntilHeld(std::chrono::milliseconds limit)
{
    std::unique_lock lock(gLock);
    return gChanged.wait_for(lock, limit, [] { return gHeld; });
}

void ConnectHold::Release()
{
    std::lock_guard lock(gLock);
    gReleased = true;
    gChanged.notify_all();
}

// Takes the place of the C library's connect() for the whole test program,
// the POP3 client's socket included.
extern "C" int connect(int fd, const sockaddr *address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr *, socklen_t);
    static const auto next = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    {
        std::unique_lock lock(gLock);
        if (gArmed && !gHeld && IsHeldTarget(address, length)) {
            gHeld = true;
            gChanged.notify_all();
            gChanged.wait(lock, [] { return gReleased; });
        }
    }
    return next(fd, address, length);
}
