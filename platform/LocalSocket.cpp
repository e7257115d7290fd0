// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalSocket.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace localsocket {

std::optional<sockaddr_un> Address(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit with its terminating NUL.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return std::nullopt;
    // The copy takes size + 1 bytes so the terminating NUL goes along; the length check above
    // guarantees room for it, so a path one byte shorter than sun_path fills the array exactly.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int Open()
{
    // SOCK_SEQPACKET keeps message boundaries, and setting the non-blocking and close-on-exec
    // flags at creation leaves no moment in which the descriptor lacks them.
    return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    // Both the call succeeding and the full size coming back are required before the peer's uid is
    // compared with this process's real user id.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == getuid();
}

}  // namespace localsocket
