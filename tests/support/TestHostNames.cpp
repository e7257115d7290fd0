// SPDX-License-Identifier: GPL-3.0-or-later
// Defining getaddrinfo here takes the place of the C library's for the whole
// test program, the POP3 client's socket included: the names of
// TestHostNames.h resolve to their loopback addresses, the hanging name of
// HangingLookup.h hangs, every other name goes to the system's resolver.
#include "tests/support/TestHostNames.h"

#include "tests/support/HangingLookup.h"

#include <dlfcn.h>
#include <netdb.h>
#include <strings.h>

#include <initializer_list>

namespace {

using Resolver = int (*)(const char *, const char *, const addrinfo *, addrinfo **);

struct TestName {
    const char *name;
    std::initializer_list<const char *> addresses;
};

const TestName kTestNames[] = {
    {kIpv6OnlyHost, {"::1"}},
    {kTwoAddressHost, {kTwoAddressFirst, kTwoAddressSecond}},
    {kNoAddressHost, {}},
};

// The addresses of one test name, of the families the hints allow, in their
// order. Each address is resolved by the system as a numeric host and the
// lists are chained: the C library's freeaddrinfo() frees a list entry by
// entry, so the chain is freed whole.
int ResolveTestName(Resolver next, const TestName &entry, const char *service, const addrinfo *hints,
                    addrinfo **result)
{
    addrinfo numeric = hints ? *hints : addrinfo{};
    numeric.ai_flags |= AI_NUMERICHOST;
    addrinfo *first = nullptr;
    addrinfo **tail = &first;
    for (const char *address : entry.addresses) {
        addrinfo *found = nullptr;
        if (next(address, service, &numeric, &found) != 0)
            continue;  // of a family the hints leave out
        *tail = found;
        while (*tail)
            tail = &(*tail)->ai_next;
    }
    *result = first;
    return first ? 0 : EAI_NONAME;
}

}  // namespace

extern "C" int getaddrinfo(const char *node, const char *service, const addrinfo *hints,
                           addrinfo **result)
{
    static const auto next = reinterpret_cast<Resolver>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (HangIfAsked(node))
        return EAI_NONAME;
    for (const TestName &entry : kTestNames) {
        if (node != nullptr && ::strcasecmp(node, entry.name) == 0)
            return ResolveTestName(next, entry, service, hints, result);
    }
    return next(node, service, hints, result);
}
