// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

// One address to connect to, of either family, with its port.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr *Pointer() const { return reinterpret_cast<const sockaddr *>(&storage); }
};

// The host field of a mailbox, resolved: a name, a dotted IPv4 address, or an
// IPv6 address, bare ("::1") or in brackets ("[::1]").
struct HostAddresses {
    // The host as the server's certificate must name it: the field without
    // its brackets.
    std::string name;
    // Every address of the host, of both families, in the resolver's order
    // (the system sorts them by its preference); empty when it did not resolve.
    std::vector<SocketAddress> addresses;
    // When it did not resolve: the Windows Sockets number of the failure.
    int32_t resolverError = 0;
};

// Resolves host (a null host is an empty text) for a stream connection to the
// low 16 bits of port. Brackets hold an IPv6 address and nothing else: "[::1]"
// is ::1, while "[", "[::1", "[]", "[127.0.0.1]" and "[name]" resolve to
// nothing, as a name the resolver does not know (11001).
HostAddresses ResolveHost(const char *host, int32_t port);
