// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// How a mailbox's connection is protected.
enum class ConnectionSecurity : int32_t {
    kAuto,      // implicit TLS on the TLS port (995), plain POP3 on any other
    kTls,       // implicit TLS on whatever port is set
    kStartTls,  // plain POP3 turned into TLS with STLS before the login, never without
    kUnknown,   // the options file names none of these: the mailbox does not check
};
