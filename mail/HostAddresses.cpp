// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/HostAddresses.h"

#include "mail/WsaError.h"

#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

namespace {

// The inside of "[...]" when host has brackets; empty (with `bracketed` true)
// when they do not close at the end.
std::string WithoutBrackets(const std::string &host, bool &bracketed)
{
    // For example, "[::1]" gives "::1", while "[", "[::1" and "[]" all give empty text, which
    // ResolveHost fails without asking the resolver.
    bracketed = !host.empty() && host.front() == '[';
    if (!bracketed)
        return host;
    if (host.size() < 2 || host.back() != ']')
        return {};
    return host.substr(1, host.size() - 2);
}

void SetPort(SocketAddress &address, uint16_t port)
{
    // The port lies in a different field for each family, so the stored family picks the
    // structure.
    if (address.Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6 &>(address.storage).sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in &>(address.storage).sin_port = htons(port);
}

}  // namespace

HostAddresses ResolveHost(const char *host, int32_t port)
{
    HostAddresses result;
    bool bracketed = false;
    result.name = WithoutBrackets(host ? host : "", bracketed);

    addrinfo hints{};
    hints.ai_family = bracketed ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = bracketed ? AI_NUMERICHOST : 0;
    addrinfo *found = nullptr;
    const int resolved = bracketed && result.name.empty()
                             ? EAI_NONAME
                             : ::getaddrinfo(result.name.c_str(), nullptr, &hints, &found);
    if (resolved != 0) {
        // getaddrinfo leaves the cause of an EAI_SYSTEM failure in errno, so errno is handed over
        // with the code.
        result.resolverError = wsa::FromResolver(resolved, errno);
        return result;
    }
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        // Other families, and entries too long for the storage, are skipped; a host with nothing
        // else ends with kNoData.
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6)
            || entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        // No service was given to getaddrinfo, so the port is set here from its low 16 bits: 65646
        // becomes 110.
        SetPort(address, static_cast<uint16_t>(port & 0xFFFF));
        result.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    if (result.addresses.empty())
        result.resolverError = wsa::kNoData;
    return result;
}
