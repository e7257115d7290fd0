// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Host names that a test program linking velmo_testhostnames resolves to
// loopback addresses of its choice, so that tests reach names /etc/hosts does
// not hold. The names are under the reserved top-level domain "test"; every
// other name goes to the system's resolver.

// Resolves to ::1 only.
inline constexpr char kIpv6OnlyHost[] = "ipv6-only.velmo.test";

// Resolves to two addresses, in this order; a test decides what waits at the
// first (a refusal, a silence) and puts its server at the second.
inline constexpr char kTwoAddressHost[] = "two-addresses.velmo.test";
inline constexpr char kTwoAddressFirst[] = "127.0.0.2";
inline constexpr char kTwoAddressSecond[] = "::1";

// Resolves to no address at all, as a name the resolver does not know.
inline constexpr char kNoAddressHost[] = "no-address.velmo.test";
