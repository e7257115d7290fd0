// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <sys/un.h>

// The local (AF_UNIX) sockets by which a start of the program talks to the
// copy already running. They carry whole messages (SOCK_SEQPACKET), so a
// request arrives in one piece or not at all.
namespace localsocket {

// The address of a socket file; nullopt when the path is empty or too long
// for an address.
std::optional<sockaddr_un> Address(const std::string &path);

// A new socket of the kind both ends use, non-blocking and not passed on to
// programs this process starts; -1 when it cannot be made.
int Open();

// True when the process at the other end of a connected socket runs as the
// same user as this one. Either end ignores anyone else.
bool PeerIsThisUser(int fd);

}  // namespace localsocket
