// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// A host name whose lookups hang, as with a name server that never answers,
// for as long as a HangingLookups object lives; then they fail as a name the
// resolver does not know. A test program's own getaddrinfo() (see
// TestHostNames.h) calls HangIfAsked first.
inline constexpr char kHangingHost[] = "hanging.velmo.test";

// Whether node is the hanging name: then returns only once no HangingLookups
// object is alive.
bool HangIfAsked(const char *node);

// While alive, lookups of kHangingHost hang. Its end lets them go and waits
// until every one has left the resolver.
class HangingLookups {
public:
    HangingLookups();
    ~HangingLookups();
    HangingLookups(const HangingLookups &) = delete;
    HangingLookups &operator=(const HangingLookups &) = delete;

    // Lookups hanging now.
    int Hanging() const;
    // Until `count` lookups hang at once; false when not within `limit`.
    bool WaitForHanging(int count, std::chrono::milliseconds limit) const;
};
